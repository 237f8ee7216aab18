// The recordings a report reads, merged: found on the command line (files,
// standard input as "-", pipes and FIFOs, or folders of *.rbu files), each
// read once whatever it is and wherever it is named, and replayed through
// rbu-sim's runner side by side, one script line at a time, so that the events
// of recordings that overlap come out in time order. The recording whose next
// event comes first is taken from a heap: thousands of overlapping recordings
// go at the pace of one. Each is read as a stream, and a file holds a
// descriptor only while a block of it is read: a month of recordings takes no
// more memory than a minute, and thousands of them no more descriptors than
// one.
#pragma once

#include "figures.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace rbu::report
{

struct Recording {
    QString path; // as messages show it
    Moment start;
};

class RecordingSource;

struct FoundRecordings {
    FoundRecordings();
    FoundRecordings(FoundRecordings &&) noexcept;
    FoundRecordings &operator=(FoundRecordings &&) noexcept;
    ~FoundRecordings();

    std::vector<Recording> recordings; // in the order they started
    std::vector<RecordingNote> problems; // files that are no recordings or cannot be read
    QStringList remarks; // for standard error: folders that hold no recording
    // The recordings opened and read up to their start, in the same order.
    std::vector<std::unique_ptr<RecordingSource>> sources;
};

// FILE, FOLDER or "-" arguments, as their bytes. A file named on the command
// line must be a recording; a folder gives the files in it whose names end in
// ".rbu", hidden ones aside. `tell` hears what the user should know at once
// (a FIFO waited for).
FoundRecordings findRecordings(
    const QByteArrayList &arguments, const std::function<void(const QString &)> &tell = {});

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

// Replays every recording found, in time order, into the figures and the
// sink; the sources are used up.
ReplayResult mergeRecordings(
    FoundRecordings &found, const Period &period, Figures &figures, ReportSink &sink);

} // namespace rbu::report
