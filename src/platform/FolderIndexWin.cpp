#include "platform/FolderIndex.h"

// Windows compares names without regard to case itself, in the file system, so a path needs no
// listing to be resolved and there is nothing to index: an operation's index only marks that the
// operation is under way.
namespace skinwell {

namespace {
thread_local FolderIndex *active = nullptr;
} // namespace

struct FolderIndex::State {};

FolderIndex::FolderIndex()
{
    if (!active)
        active = this;
}

FolderIndex::~FolderIndex()
{
    if (active == this)
        active = nullptr;
}

FolderIndex *FolderIndex::Active() { return active; }

std::string FolderIndex::Match(const std::string &, std::string_view, std::string nativeName, bool &found)
{
    found = true;
    return nativeName;
}

const ResolvedFolder *FolderIndex::Known(std::string_view) const { return nullptr; }

void FolderIndex::Remember(std::string_view, const ResolvedFolder &) {}

void FolderIndex::NoteCreated(const std::string &) {}

void FolderIndex::NoteRemoved(const std::string &) {}

} // namespace skinwell
