#pragma once

#include <string>

namespace RzTest {

// A folder tree of the test's own under the temporary folder, removed with everything
// in it when the object goes. Paths are relative to its root, "\"-separated.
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

// The full path of a file in the folder of the running test program.
std::wstring BesideProgram(const std::wstring& name);

} // namespace RzTest
