# The linker. The project links some fifty programs, most of them tests
# against the same Qt libraries; LLVM's lld links them about four times
# faster than GNU ld, so the build uses it when the compiler can run it, and
# the compiler's default linker otherwise.
#
#   RBU_LLD  link with lld when available (default ON)

option(RBU_LLD "Link with LLVM's lld when the compiler accepts it" ON)

if(RBU_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld RBU_HAVE_LLD)
  if(RBU_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
