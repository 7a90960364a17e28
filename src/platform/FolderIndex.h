#pragma once
// What one operation (an install, an unpack) knows of the folders it works in, so that its cost
// grows with the number of files and not with their square: ResolvePath resolves a folder path
// once and, in a folder where a name is not found as written, lists the folder once and looks
// further names up in a case-insensitive index of that listing. The file operations keep the
// index up to date with every name the operation itself creates or removes.
//
// A name that another program creates in a listed folder meanwhile, in another case than the one
// the operation uses, is not seen; the operation then creates its own name beside it. Nothing is
// ever overwritten on that account: files are created with O_EXCL on the exact name, so a name
// taken meanwhile, in the same case, still makes the creation fail.
//
// On Windows the file system folds case itself, so there is nothing to index: an index there only
// marks that an operation is under way.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skinwell {

// A program folder path as ResolvePath resolved it: the native path, and its length before each
// of its levels below the root, so that a ".." after it can take the last level off again.
struct ResolvedFolder {
    std::string native;
    std::vector<std::size_t> levels;
    std::size_t dotDots = 0; // leading levels that are ".." above a relative start
    bool relative = false;
};

// Lives for one operation: while it does, ResolvePath and the file operations use it. An index
// made while another is active joins that one, so an operation may call others.
class FolderIndex {
public:
    FolderIndex();
    ~FolderIndex();
    FolderIndex(const FolderIndex &) = delete;
    FolderIndex &operator=(const FolderIndex &) = delete;

    // The index of the operation under way; null when none is.
    static FolderIndex *Active();

    // For ResolvePath: the native name in folder `dir` (a native path, "" for the working folder)
    // that a program name reaches: the name as written when it is there, else the entry equal to
    // it without regard to case (the lowest in byte order when several are), else the name as
    // written, with `found` false. `nativeName` is the program name in its UTF-8 form.
    std::string Match(const std::string &dir, std::string_view programName, std::string nativeName, bool &found);

    // For ResolvePath: program folder paths resolved earlier in this operation, every level found.
    const ResolvedFolder *Known(std::string_view programFolder) const;
    void Remember(std::string_view programFolder, const ResolvedFolder &resolved);

    // Called by the file operations with the native path of a name they created or removed;
    // nothing happens while no operation is under way.
    static void NoteCreated(const std::string &native);
    static void NoteRemoved(const std::string &native);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace skinwell
