// Reads a scenario script one line at a time. Tells the end of the input from
// a failure to read it, bounds the length of a line so that a runaway input
// cannot take all the memory, and gives up waiting for input when the run is
// asked to stop.
#pragma once

#include <QString>

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace rbu::sim
{

// The longest script line read, its line end not counted.
inline constexpr std::size_t LongestLine = std::size_t{1} << 20;

class ScriptReader
{
public:
    enum class Status {
        Line, // the next line, without its line end
        End, // the input ended
        TooLong, // the next line is longer than LongestLine; nothing more is read
        Failed, // reading failed: failure() says why
        Interrupted, // the run was asked to stop while the reader waited for input
    };

    ScriptReader() = default;
    ScriptReader(const ScriptReader &) = delete;
    ScriptReader &operator=(const ScriptReader &) = delete;
    virtual ~ScriptReader() = default;

    virtual Status next(std::string &line) = 0;
    virtual QString failure() const { return {}; }
    // Whether the line just read was the input's last and had no line end.
    bool lineUnended() const { return unended; }

protected:
    bool unended = false;
};

// Lines of a stream, for scripts held in memory.
class StreamScriptReader final : public ScriptReader
{
public:
    explicit StreamScriptReader(std::istream &stream) : in(stream) { }
    Status next(std::string &line) override;

private:
    std::istream &in;
};

// Lines of an open file descriptor (not owned), read in large blocks. While
// it waits for input it also watches `wakeFd` (if not -1): once that becomes
// readable, the reader returns Interrupted.
class FileScriptReader final : public ScriptReader
{
public:
    FileScriptReader(int input, int wake);
    Status next(std::string &line) override;
    QString failure() const override;

private:
    enum class Fill { Read, End, Failed, Interrupted };
    Fill fill();

    int fd;
    int wakeFd;
    std::vector<char> buffer;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool ended = false;
    int error = 0;
};

} // namespace rbu::sim
