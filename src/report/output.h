// Where a report is written: whole or not at all. A report file goes to a
// temporary file beside it, every write and the last flush checked, and is
// renamed over the old one only once all of it is on the disk; on any failure
// the old file stays and the temporary one is removed. A name that is no
// regular file (a device, a FIFO, /dev/stdout) is written in place, as a
// stream is, every write checked. The writers open and commit their files
// here and say nothing of how.
#pragma once

#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

namespace rbu::report
{

class ReportFile final : public QIODevice
{
public:
    explicit ReportFile(QString target, QObject *parent = nullptr);
    ReportFile(const ReportFile &) = delete;
    ReportFile &operator=(const ReportFile &) = delete;
    ~ReportFile() override; // the temporary file removed unless committed

    // Makes the temporary file (or opens the target itself, where it is
    // no regular file) for writing; false with failure() set if it cannot.
    bool create();
    // Writes out what is held, makes sure it is on the disk and puts the
    // file in the target's place; false with failure() set if any of it
    // failed, or a write before did. The same in two steps: the second only
    // renames.
    bool commit() { return finishWriting() && putInPlace(); }
    bool finishWriting();
    bool putInPlace();
    // "FILE: what the system said", once something failed.
    QString failure() const;
    bool failed() const { return error != 0; }
    const QString &target() const { return name; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool writeOut(const char *data, std::size_t size);
    bool flushHeld();
    void discard();

    QString name;
    QByteArray placed; // the file the target names, links followed
    QByteArray temporary; // empty when the target is written in place
    int fd = -1;
    std::vector<char> held;
    int error = 0;
    bool committed = false;
};

// Several files of one report (the CSV files), put in place together: none
// is renamed unless every one was written whole.
class ReportFiles
{
public:
    // Opens one more; null with failure() set if it cannot be.
    ReportFile *add(const QString &target);
    bool commitAll();
    QString failure() const { return why; }

private:
    std::vector<std::unique_ptr<ReportFile>> files;
    QString why;
};

} // namespace rbu::report
