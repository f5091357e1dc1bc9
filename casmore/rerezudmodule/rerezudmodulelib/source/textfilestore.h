#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/listretry.h"

#include <mutex>
#include <string>
#include <vector>

// Small text files of key-colon-value lines in one folder, shared with other processes.
// Files are named bare ("render.txt") and resolved against the store's folder.
class ITextFileStore {
public:
    virtual ~ITextFileStore() = default;
    // Appends the line unless a line of the file already holds its key.
    virtual void AddLine(const std::wstring& line, const std::wstring& file) = 0;
    // Whether a line's text before its first colon equals key.
    virtual bool Contains(const std::wstring& key, const std::wstring& file) = 0;
    // Whether the store keeps the file from being written; no store does yet.
    virtual bool IsReadOnly(const std::wstring& file) = 0;
    // Replaces every line holding the line's key by the line, or appends it.
    virtual bool UpdateLine(const std::wstring& line, const std::wstring& file);
    // The value of the first line whose key equals key; empty when there is none.
    virtual std::wstring GetValue(const std::wstring& file, const std::wstring& key);
    // Whether the folder and the file name name an existing file or directory.
    virtual bool FileExists(const std::wstring& file) = 0;
    // AddLine for each line in order: appends the lines whose key no line of the file, nor
    // a line appended before, holds. The default makes one AddLine call per line.
    virtual void AddLines(const std::vector<std::wstring>& lines, const std::wstring& file);
};

// The store on disk. Lines are stored verbatim, one byte per character, each followed by
// CR LF; a line must have the form ParseEndpointLine accepts. Writes and lookups alike
// take a line's key to be the text before its first colon (SplitListLine). Files are
// opened for each call and never held between calls, sharing with other processes; no
// file is read or written through a link (see listfolder.h). A writer writes no file it
// has not created itself: a missing list is written whole under a name of its own and
// moved into place without replacing anything, an existing one is replaced whole by a
// copy moved over it, so that readers see the old or the new list and a writer cut short
// at any point leaves the one or the other. It holds the copy (CListFolder::HoldCopy)
// from before it reads the list until it is done, so that writers in other processes take
// turns. A list that an older version's update left in its copy when it was cut short
// (the list removed, the copy not yet renamed) becomes the list again at the next
// operation, before that operation reads or writes it.
// One recursive mutex serialises all file access within the process; FileExists and the
// folder check run without it. It is the innermost lock: nothing else is taken under it.
class CTextFileStore : public ITextFileStore {
public:
    CTextFileStore() = default;
    // retry: how long writes wait for a copy another writer holds or a refused move.
    explicit CTextFileStore(std::wstring folder, ListRetry retry = {})
        : m_folder(std::move(folder)), m_retry(std::move(retry))
    {
    }

    // The folder text, ending with a backslash: filled once by GetDataFolder right after
    // construction and not changed afterwards.
    std::wstring& Folder() { return m_folder; }

    // Creates the folder when it is missing (throws std::filesystem::filesystem_error when
    // it cannot). Does nothing for a line of no valid form; refuses (reported) a line with
    // a character the format cannot keep, a file or copy that is a link, or a copy that
    // another writer holds for too long; a file that cannot be opened is left alone
    // without a report. A file without a final line end gets one first, so that the line
    // does not join the last one.
    void AddLine(const std::wstring& line, const std::wstring& file) override;
    // AddLine for each line in one edit of the file under one lock: the same checks, the
    // same reports (under AddLine's name; a refused file once), the same content, and one
    // write and flush for all the lines. An empty batch does nothing.
    void AddLines(const std::vector<std::wstring>& lines, const std::wstring& file) override;
    // Creates the folder when missing (throws as AddLine does). False for a missing or
    // unreadable file, and, reported, for a file that is a link.
    bool Contains(const std::wstring& key, const std::wstring& file) override;
    bool IsReadOnly(const std::wstring& file) override;
    // Creates a missing file whole with the line (CListFolder::CreateWhole); otherwise
    // writes the new content into a copy and moves it over the file in one step
    // (CListCopy::Replace), so readers see the old or the new content and a failure
    // leaves the old file and no copy. True once the file holds the line; false for a
    // line of no valid form (nothing touched), and, reported, for a line the format cannot
    // keep, a file or copy that is a link, a copy that another writer holds for too long,
    // or a failed write or move.
    bool UpdateLine(const std::wstring& line, const std::wstring& file) override;
    // Creates the folder when missing (throws as AddLine does). Empty for a missing or
    // unreadable file, and, reported, for a file that is a link.
    std::wstring GetValue(const std::wstring& file, const std::wstring& key) override;
    bool FileExists(const std::wstring& file) override;

    // True when no line of the file at path holds key (a missing or unreadable file, or
    // one refused as a link, holds none). Takes no lock.
    static bool IsKeyAbsent(const std::wstring& key, const std::wstring& path);

private:
    std::wstring m_folder;
    ListRetry m_retry;
    std::recursive_mutex m_mutex;
};
