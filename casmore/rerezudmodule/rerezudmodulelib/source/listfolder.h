#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/listretry.h"
#include "common/uniqueresource.h"

#include <windows.h>

#include <string>

// The folder of the list files, which every signed-in user may write, held open while an
// operation works in it. Every file is opened here without following a link and checked
// on its handle to be the file of its name in this folder: one name only, no reparse
// point, and the final path the platform gives for the handle is the folder's own plus
// the name (on some platforms a link to a file looks like a plain file, but its handle
// names the file it leads to). What fails the check is refused, reported with code 8,
// before a byte is read or written. Files are moved onto names relative to the folder's
// handle, so that every form of the folder's text the check accepts (drive letter,
// "\\?\", "..", a share) names the same files and no name is resolved again.

enum class ListFileState { Opened, Created, Missing, Refused, Failed };

struct ListFile {
    Common::UniqueFileHandle handle;
    ListFileState state = ListFileState::Failed;
    explicit operator bool() const { return static_cast<bool>(handle); }
};

class CListFolder;

// A copy of a list file created new by this writer; dropped unless moved over the file.
// It must not outlive the folder that made it.
class CListCopy {
public:
    CListCopy() = default;
    CListCopy(CListCopy&&) = default;
    CListCopy& operator=(CListCopy&&) = delete;
    ~CListCopy();
    explicit operator bool() const { return static_cast<bool>(m_handle); }

    // Writes content into the copy and moves it over the file in one step, so that readers
    // see the old or the new content whole. On failure (reported) the file is untouched.
    bool Replace(const std::string& content);

private:
    friend class CListFolder;
    Common::UniqueFileHandle m_handle;
    const CListFolder* m_folder = nullptr;
    std::wstring m_name;
    bool m_moved = false;
};

class CListFolder {
public:
    // Holds the folder (text ending with a backslash) without delete sharing, so that it
    // cannot be renamed or swapped for a link meanwhile. A folder that is a link, or one
    // that cannot be opened, leaves this closed. Links, here and below, are reported for
    // function as a refused write or read, after what the operation does. retry: how long
    // a copy another writer holds, and a refused move of a copy, are waited for.
    CListFolder(std::wstring folder, const char* function, bool writes, ListRetry retry = {});

    bool IsOpen() const { return static_cast<bool>(m_handle); }

    // Opens the file for reading, sharing everything. Missing: nothing is opened and
    // nothing reported; Failed: it exists but cannot be opened (not reported).
    ListFile OpenForReading(const std::wstring& name) const;

    // Creates the missing file whole with content, for the writer that holds its copy:
    // the content is written under a name of its own (the file's name plus "_new.txt")
    // and moved onto the file's name without replacing anything, so that a writer cut
    // short leaves no file or the whole one. Created on success; Opened when the file
    // exists meanwhile (nothing written to it); otherwise Refused (a link that leads
    // nowhere) or Failed, reported.
    ListFileState CreateWhole(const std::wstring& name, const std::string& content) const;

    // Creates the copy of the file (its name plus "_copy.txt") new and holds it against
    // other writers, who wait for it while it is held: a writer that holds the copy before
    // it reads the file loses no other writer's update. A copy another writer holds is
    // waited for (a while, then reported). One that nobody holds was left by an update cut
    // short: while the file is missing and the copy whole, it is what an older version's
    // update left between removing the file and renaming the copy, and becomes the file
    // (AdoptLeftCopy); otherwise it is removed. A copy name that is a link is refused.
    // Closed on failure.
    CListCopy HoldCopy(const std::wstring& name) const;

    // For a reader that found the file missing: a copy that nobody holds and that is whole
    // becomes the file, moved onto its name without replacing one that appeared meanwhile.
    // A copy beside the file is left alone. Failures are reported.
    void AdoptLeftCopy(const std::wstring& name) const;

    // Removes a file created here, or a copy, through its handle.
    static void Discard(HANDLE created);

private:
    friend class CListCopy;

    ListFile Open(const std::wstring& name, DWORD access, DWORD share, DWORD disposition) const;
    bool Check(HANDLE file, const std::wstring& name) const;
    Common::UniqueFileHandle CreateHeld(const std::wstring& name, const std::wstring& listName) const;
    // Moves a copy that nobody holds onto the missing list listName, never replacing one.
    // Adopted; Stale when it holds no whole list or a list is there already; Kept when the
    // move failed otherwise (reported): it may hold the only list there is.
    enum class Adoption { Adopted, Stale, Kept };
    Adoption Adopt(HANDLE copy, const std::wstring& listName) const;
    // Gives the file the name in this folder in one step, replacing a file of that name
    // only when replace is set; a target kept busy by a reader is tried again until the
    // move wait ends. ERROR_SUCCESS or the error, not reported.
    DWORD MoveOnto(HANDLE file, const std::wstring& name, bool replace) const;

    std::wstring m_folder;
    const char* m_function;
    bool m_writes;
    ListRetry m_retry;
    Common::UniqueFileHandle m_handle;
    std::wstring m_finalPath;
};

// Writes every byte and flushes.
bool WriteAll(HANDLE file, const std::string& bytes);
