// Reads a scenario script one line at a time. Tells the end of the input from
// a failure to read it, bounds the length of a line so that a runaway input
// cannot take all the memory, and gives up waiting for input when the run is
// asked to stop. Then the one rule for what a crash leaves at the end of a
// recording (ScriptLines), for every program that reads one.
#pragma once

#include <QString>

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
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

class ScriptFile;

// Lines of an open script file (not owned), read in blocks that grow as the
// file proves long. While it waits for input it also watches `wakeFd` (if not
// -1): once that becomes readable, the reader returns Interrupted.
class FileScriptReader final : public ScriptReader
{
public:
    explicit FileScriptReader(ScriptFile &input, int wake = -1);
    Status next(std::string &line) override;
    QString failure() const override;

    // Lets go of the file's descriptor and of the block read ahead until the
    // next line is asked for (ScriptFile::park): for a reader that waits its
    // turn among thousands.
    void park();

private:
    enum class Fill { Read, End, Failed, Interrupted };
    Fill fill();

    ScriptFile &file;
    int wakeFd;
    std::vector<char> buffer;
    std::size_t blockSize;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool ended = false;
    int waitError = 0; // errno of a failed wait for input
};

// What the runner reads as a script went wrong: where and why.
struct ScenarioError {
    enum class Kind {
        Script, // a malformed line: `line` says which
        Input, // the script could not be read
        Output, // the output could not be written
        Interrupted, // the run was asked to stop
    };
    long long line;
    QString what;
    Kind kind = Kind::Script;
};

// A script's lines, numbered, as every reader of scripts takes them. In a
// script whose first command is `startat` (a recording), a line that a crash
// cut short (isCutLine, recording.h) ends the script; such a line with more
// lines after it is damage, and a fault. Lines longer than LongestLine and a
// failure to read are faults too.
class ScriptLines
{
public:
    enum class Status {
        Line, // line() is the next line, number() its number
        End, // the input ended
        CutOff, // a crash cut line number() short: the script ends before it
        Fault, // fault() says what and where; nothing more is read
    };

    explicit ScriptLines(ScriptReader &input) : in(input) { }

    Status next();
    std::string_view line() const { return raw; }
    long long number() const { return lineNo; }
    // The fault once next() said Fault.
    const ScenarioError &fault() const { return failed.value(); }
    // Whether the script's first command was `startat`.
    bool recording() const { return isRecording; }

private:
    Status afterCutLine();
    void noteFirstCommand();

    ScriptReader &in;
    std::string raw;
    long long lineNo = 0;
    bool commandSeen = false;
    bool isRecording = false;
    bool ended = false;
    std::optional<ScenarioError> failed;
};

} // namespace rbu::sim
