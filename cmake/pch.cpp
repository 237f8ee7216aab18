// The translation unit of the targets that only make a precompiled header
// (cmake/Precompiled.cmake): the header is all they build.
