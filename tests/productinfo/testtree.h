#pragma once

#include <cstdint>
#include <string>

namespace RzTest {

// A folder tree of the test's own under the temporary folder, removed with everything
// in it when the object goes. Paths are relative to its root, "\"-separated.
// Under Wine a library loaded from a tree stays mapped until its process ends when its
// imports were missing, so the tree cannot always be removed by its owner: making a tree
// first removes the trees of processes that have ended, under a lock that every such
// cleaner takes.
class TestTree {
public:
    TestTree();
    ~TestTree();
    TestTree(const TestTree&) = delete;
    TestTree& operator=(const TestTree&) = delete;

    // The full path of relative (the root itself for an empty one).
    std::wstring Path(const std::wstring& relative) const;
    // Create the folder and those above it; returns its full path.
    std::wstring MakeFolder(const std::wstring& relative) const;
    // Copy a file into the tree, replacing one there; returns the copy's full path.
    std::wstring CopyIn(const std::wstring& source, const std::wstring& relative) const;
    // Write bytes to a file of the tree, replacing one there; returns its full path.
    std::wstring Write(const std::wstring& relative, const std::string& bytes) const;

private:
    std::wstring m_root;
};

// The folder name of the n-th tree of the process of that id and start time (its
// creation time as a file time): the two name the process, as Wine reuses ids within
// a run.
std::wstring TreeName(unsigned long processId, uint64_t processStart, int n);

// The full path of a file in the folder of the running test program.
std::wstring BesideProgram(const std::wstring& name);

} // namespace RzTest
