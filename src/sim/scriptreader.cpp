#include "scriptreader.h"

#include "recording.h"
#include "scenario.h"
#include "scriptfile.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace rbu::sim
{

using namespace Qt::StringLiterals;

namespace
{

// A script is read in blocks of this size at first, each twice the one
// before up to the largest: a short recording among thousands takes little
// memory, a month's recording few reads.
constexpr std::size_t FirstBlock = std::size_t{1} << 11;
constexpr std::size_t LargestBlock = std::size_t{1} << 16;

} // namespace

ScriptReader::Status StreamScriptReader::next(std::string &line)
{
    if (!std::getline(in, line))
        return in.bad() ? Status::Failed : Status::End;
    unended = in.eof();
    return line.size() > LongestLine ? Status::TooLong : Status::Line;
}

FileScriptReader::FileScriptReader(ScriptFile &input, int wake)
    : file(input), wakeFd(wake), blockSize(FirstBlock)
{
}

ScriptReader::Status FileScriptReader::next(std::string &line)
{
    line.clear();
    for (;;) {
        const char *const from = buffer.data() + begin;
        const auto *const lineEnd = end > begin
            ? static_cast<const char *>(std::memchr(from, '\n', end - begin))
            : nullptr;
        const std::size_t taken = lineEnd ? std::size_t(lineEnd - from) : end - begin;
        // Refused before it is stored: a line of gigabytes never reaches memory.
        if (line.size() + taken > LongestLine)
            return Status::TooLong;
        if (taken > 0)
            line.append(from, taken);
        if (lineEnd) {
            begin += taken + 1;
            return Status::Line;
        }
        begin = end = 0;
        if (ended) { // a last line without its line end is still a line
            unended = !line.empty();
            return line.empty() ? Status::End : Status::Line;
        }
        switch (fill()) {
        case Fill::Read:
            break;
        case Fill::End:
            ended = true;
            break;
        case Fill::Failed:
            return Status::Failed;
        case Fill::Interrupted:
            return Status::Interrupted;
        }
    }
}

QString FileScriptReader::failure() const
{
    return waitError != 0 ? QString::fromLocal8Bit(std::strerror(waitError)) : file.failure();
}

void FileScriptReader::park()
{
    if (file.isStream())
        return;
    file.park(end - begin);
    begin = end = 0;
    std::vector<char>().swap(buffer);
}

FileScriptReader::Fill FileScriptReader::fill()
{
    for (;;) {
        if (wakeFd >= 0 && file.descriptor() >= 0) {
            // Waits for input or for the word to stop, whichever comes first.
            std::array<pollfd, 2> watched{{{file.descriptor(), POLLIN, 0}, {wakeFd, POLLIN, 0}}};
            if (::poll(watched.data(), watched.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                waitError = errno;
                return Fill::Failed;
            }
            if (watched[1].revents != 0)
                return Fill::Interrupted;
            if ((watched[0].revents & POLLNVAL) != 0) {
                waitError = EBADF;
                return Fill::Failed;
            }
        }
        if (buffer.size() < blockSize)
            buffer.resize(blockSize);
        const ssize_t n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return Fill::Failed;
        // A file that filled the block may be long: the next block is larger.
        if (std::size_t(n) == buffer.size())
            blockSize = std::min(blockSize * 2, LargestBlock);
        if (n == 0) {
            std::vector<char>().swap(buffer);
            return Fill::End;
        }
        begin = 0;
        end = std::size_t(n);
        return Fill::Read;
    }
}

ScriptLines::Status ScriptLines::next()
{
    if (ended)
        return Status::End;
    const ScriptReader::Status status = in.next(raw);
    if (status == ScriptReader::Status::End) {
        ended = true;
        return Status::End;
    }
    ++lineNo;
    switch (status) {
    case ScriptReader::Status::Line:
        if (isRecording && isCutLine(raw, in.lineUnended()))
            return afterCutLine();
        if (!commandSeen)
            noteFirstCommand();
        return Status::Line;
    case ScriptReader::Status::TooLong:
        failed = ScenarioError{lineNo, u"longer than %1 bytes"_s.arg(qulonglong(LongestLine))};
        break;
    case ScriptReader::Status::Failed:
        failed = ScenarioError{lineNo, in.failure(), ScenarioError::Kind::Input};
        break;
    case ScriptReader::Status::Interrupted:
    case ScriptReader::Status::End:
        failed = ScenarioError{lineNo, u"stopped"_s, ScenarioError::Kind::Interrupted};
        break;
    }
    ended = true;
    return Status::Fault;
}

// Nothing follows a line that a crash cut: anything after it means the file
// was damaged in its middle.
ScriptLines::Status ScriptLines::afterCutLine()
{
    ended = true;
    std::string after;
    switch (in.next(after)) {
    case ScriptReader::Status::End:
        return Status::CutOff;
    case ScriptReader::Status::Failed:
        failed = ScenarioError{lineNo + 1, in.failure(), ScenarioError::Kind::Input};
        return Status::Fault;
    case ScriptReader::Status::Interrupted:
        failed = ScenarioError{lineNo, u"stopped"_s, ScenarioError::Kind::Interrupted};
        return Status::Fault;
    case ScriptReader::Status::Line:
    case ScriptReader::Status::TooLong:
        break;
    }
    failed = ScenarioError{lineNo,
        u"cut off or holding a NUL byte, with more lines after it: the recording is damaged"_s};
    return Status::Fault;
}

// Blank lines and comments come before the first command; a script is a
// recording when that command is `startat`.
void ScriptLines::noteFirstCommand()
{
    const QString text = QString::fromUtf8(raw).trimmed();
    if (text.isEmpty() || text.startsWith(u'#'))
        return;
    commandSeen = true;
    isRecording = splitWord(text).first == u"startat";
}

} // namespace rbu::sim
