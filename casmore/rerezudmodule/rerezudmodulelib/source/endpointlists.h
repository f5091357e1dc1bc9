#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/textfilestore.h"

#include <memory>
#include <string>

namespace Rerezud {

// The endpoint lists: per data flow, which endpoints (keyed by short hardware id) have
// which type, one line "<short id>:<type>" each, in the data folder of the store. Flow 1
// (eCapture) selects "capture.txt", any other value "render.txt". The
// types are "speaker", "headphone" and "microphone", written here for endpoints that carry
// the product's APOs, and "null", which the event handling records for an endpoint of no
// known type.
//
// Owned by the module object, which builds it at initialisation and destroys it at
// uninitialisation. The lookups and UpdateLine may be called from any thread at the same
// time: each is one call of the store, whose mutex serialises the file access. The lists
// keep no state that changes after construction.
class CEndpointLists {
public:
    // Builds the store on the data folder (creating the folder and granting every
    // signed-in user access). When a list file is missing, fills both lists from the
    // endpoints present, render first, appending only short ids not listed yet; with both
    // files present nothing is enumerated. identityFlag (the product's settings key
    // exists) selects the marker identity by which the product's APO installation is
    // recognised. Throws std::filesystem::filesystem_error when the data folder cannot be
    // had or created. Initialises COM for itself.
    explicit CEndpointLists(bool identityFlag);
    CEndpointLists(const CEndpointLists&) = delete;
    CEndpointLists& operator=(const CEndpointLists&) = delete;

    // Whether the flow's list has a line whose key is exactly shortId. False for a missing
    // or unreadable list. Throws as the constructor does when the data folder has gone and
    // cannot be made again.
    bool IsListed(const std::wstring& shortId, int flow);
    // The type listed for shortId in the flow's list; empty when it is not listed. Throws
    // as IsListed does.
    std::wstring GetListedType(const std::wstring& shortId, int flow);
    // Replaces every line of the flow's list that holds the line's key by line, or appends
    // it (creating the list). The store reports its own failures.
    void UpdateLine(const std::wstring& line, int flow);

private:
    void EnumerateRender();
    void EnumerateCapture();
    void Enumerate(int flow);

    std::unique_ptr<ITextFileStore> m_store;
    bool m_identityFlag;
};

// The list type of one endpoint: true with type set to "microphone" for a capture endpoint
// (flow 1) that carries the installed generation of the product's APOs with the marker
// identity; for any other flow, to "speaker" or "headphone" when it carries them and
// classifies as Speakers or Headphones. False with type untouched otherwise, also when no
// known APO generation is installed (reported by the resolver). COM must be initialised on
// the calling thread.
bool GetEndpointListType(const std::wstring& endpointId, int flow, std::wstring& type, bool identityFlag);

} // namespace Rerezud
