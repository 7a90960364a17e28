#pragma once
// The one way the program reads and rewrites text files (aircraft.cfg, installerinfo.txt).
#include <functional>
#include <string>
#include <string_view>

#include "platform/FileOps.h"
#include "platform/WriterLock.h"

namespace skinwell {

// The line rules of LoadTextFile on raw bytes: lines end at LF or CR LF, a lone CR is dropped,
// Ctrl-Z ends the text at a line start and ends its line inside one; every line comes back
// followed by CR LF.
std::string DecodeTextBytes(std::string_view bytes);

// Reads the file at a program path and decodes it; failures throw FileError. Only a regular file
// of at most `limit` bytes is read (ReadRegularFile).
std::string LoadTextFile(std::string_view path, std::int64_t limit = AircraftCfgFileLimit);

// Writes the text unchanged. The new text goes to a file beside the old one that is renamed over
// it, so a failure while writing leaves the old file as it was. A read-only file fails with
// "File access denied" before anything is written.
void SaveTextFile(std::string_view path, std::string_view text);

// One read-modify-write of a text file (an aircraft.cfg) by one writer at a time: the file's
// WriterLock is held from the read until the edit ends, so no other writer's change made in
// between is lost, and the bytes read are kept, so that the file can be given them back exactly.
class TextFileEdit {
public:
    // Locks the file and reads it as LoadTextFile does; failures throw FileError. whileLocked,
    // when given, runs once the lock is held and before the file is read (the place to finish or
    // take back a change that a killed writer left).
    explicit TextFileEdit(std::string path, const std::function<void()> &whileLocked = {});

    const std::string &Path() const { return path_; }
    // The text as LoadTextFile gives it; after a Save, the text saved.
    const std::string &Text() const { return textIsBytes_ ? bytes_ : text_; }
    // The file's bytes as read.
    const std::string &Bytes() const { return bytes_; }
    // Whether the lock is held (it is not where the file's folder does not exist).
    bool Locked() const { return lock_.Held(); }
    // Whether a program path names this edit's file.
    bool IsFile(std::string_view path) const { return lock_.Covers(path); }

    // Saves with SaveTextFile, after removing what killed saves of the file left beside it.
    void Save(std::string_view text);
    // The same, keeping the caller's text itself as the edit's text rather than a copy of it.
    void Save(std::string &&text);
    void Save(const char *text) { Save(std::string_view(text)); }
    // A save in two steps: Stage writes the new text beside the file (as Save writes it, synced)
    // without making it the file, and Text() gives it from then on; a later Stage replaces it.
    // Publish makes the staged text the file (renamed over it, folder synced); nothing happens
    // when nothing is staged.
    void Stage(std::string_view text);
    // Stage keeping the caller's text itself, as Save does.
    void Stage(std::string &&text);
    void Stage(const char *text) { Stage(std::string_view(text)); }
    void Publish();
    // Gives the text away to a caller that changes it in place and stages the result, so that no
    // copy of the file's size is made: the edit has no text until that Stage. Where the bytes read
    // are the text, they go with it (Bytes() is empty from then on), and a Restore after a Publish
    // can no longer be done. Only before a save.
    std::string TakeText();
    // Gives the file the bytes it had when it was read, written beside it and renamed over it
    // again, and removes a staged text; nothing happens when it was not saved. Failures throw
    // FileError.
    void Restore();
    // Ends the edit: the lock is released.
    void Release() { lock_.Release(); }

private:
    // The text as LoadTextFile gives it from the bytes read: a file in the program's own form is
    // its own text, so the bytes kept for Restore serve as both.
    void TextFromBytes();

    std::string path_;
    WriterLock lock_;
    std::string bytes_;  // as read
    std::string text_;   // unused while the bytes are the text (textIsBytes_)
    bool textIsBytes_ = false;
    std::filesystem::path staged_; // the native path of the staged new file; empty when none
    bool saved_ = false;
    bool bytesGiven_ = false; // TakeText gave the bytes read away
};

} // namespace skinwell
