#include "scriptreader.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace rbu::sim
{

namespace
{

constexpr std::size_t BlockSize = std::size_t{1} << 16;

} // namespace

ScriptReader::Status StreamScriptReader::next(std::string &line)
{
    if (!std::getline(in, line))
        return in.bad() ? Status::Failed : Status::End;
    unended = in.eof();
    return line.size() > LongestLine ? Status::TooLong : Status::Line;
}

FileScriptReader::FileScriptReader(int input, int wake) : fd(input), wakeFd(wake), buffer(BlockSize)
{
}

ScriptReader::Status FileScriptReader::next(std::string &line)
{
    line.clear();
    for (;;) {
        const char *const from = buffer.data() + begin;
        const auto *const lineEnd = static_cast<const char *>(std::memchr(from, '\n', end - begin));
        const std::size_t taken = lineEnd ? std::size_t(lineEnd - from) : end - begin;
        // Refused before it is stored: a line of gigabytes never reaches memory.
        if (line.size() + taken > LongestLine)
            return Status::TooLong;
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

QString FileScriptReader::failure() const { return QString::fromLocal8Bit(std::strerror(error)); }

FileScriptReader::Fill FileScriptReader::fill()
{
    for (;;) {
        if (wakeFd >= 0) {
            // Waits for input or for the word to stop, whichever comes first.
            std::array<pollfd, 2> watched{{{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}}};
            if (::poll(watched.data(), watched.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                return Fill::Failed;
            }
            if (watched[1].revents != 0)
                return Fill::Interrupted;
            if ((watched[0].revents & POLLNVAL) != 0) {
                error = EBADF;
                return Fill::Failed;
            }
        }
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            begin = 0;
            end = std::size_t(n);
            return Fill::Read;
        }
        if (n == 0)
            return Fill::End;
        if (errno != EINTR) {
            error = errno;
            return Fill::Failed;
        }
    }
}

} // namespace rbu::sim
