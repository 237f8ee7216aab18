// The recordings a report reads: found on the command line (files, or
// folders of *.rbu files), put in the order they started, and replayed through
// rbu-sim's runner side by side, one script line at a time, so that the events
// of recordings that overlap come out in time order. Each file is read as a
// stream: a month of recordings takes no more memory than a minute.
#pragma once

#include "figures.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <vector>

namespace rbu::report
{

struct Recording {
    QString path;
    Moment start;
};

struct FoundRecordings {
    std::vector<Recording> recordings; // in the order they started
    std::vector<RecordingNote> problems; // files that are no recordings
};

// FILE or FOLDER arguments. A file named on the command line must be a
// recording; a folder gives the files in it whose names end in ".rbu".
FoundRecordings findRecordings(const QStringList &arguments);

// A `tickat` line in the exact form the window writes, read without Qt's
// date types: the clock readings for the runner and the local moment for the
// reports. None for any other line, and for one the runner would refuse (it
// then reads the line itself, and says why).
struct RecordedTick {
    ClockReading reading;
    Moment moment;
};
std::optional<RecordedTick> readTickAt(std::string_view line);

// What the replay found besides the figures: recordings cut short, broken or
// unreadable, and where each recording ended.
struct ReplayResult {
    std::vector<RecordingNote> notes;
    bool failed = false; // a recording could not be read to its end
    struct Span {
        QString path;
        Moment start;
        Moment end;
    };
    std::vector<Span> spans;
};

ReplayResult replayAll(const std::vector<Recording> &recordings, const Period &period,
    Figures &figures, ReportSink &sink);

} // namespace rbu::report
