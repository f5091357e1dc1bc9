#include "common/errorcodes.h"

namespace Common {

const wchar_t* ErrorCodeText(int code)
{
    switch (code) {
    case NoError: return L"no error";
    case OutOfMemory: return L"out of memory";
    case SystemError: return L"unknown system error";
    case ThirdPartyError: return L"error in a third party framework";
    case StlException: return L"STL exception";
    case CannotOpen: return L"cannot open resource";
    case CannotRead: return L"cannot read resource";
    case CannotWrite: return L"cannot write to resource";
    case AccessDenied: return L"access denied";
    case Timeout: return L"the operation timed out";
    case OutOfBounds: return L"argument is out of bounds";
    case InvalidParameter: return L"invalid parameter";
    case InvalidOperation: return L"invalid operation in this context";
    case AlreadyExists: return L"resource or object already exists";
    case NotFound: return L"resource or object not found";
    case NotSupported: return L"this feature is not supported";
    case Unavailable: return L"unavailable resource, function or feature";
    case NotImplemented: return L"this feature has not been implemented yet";
    case Unreachable: return L"the code section should not be reached";
    case GenericError: return L"generic error";
    default: return L"deprecated or unknown error code";
    }
}

} // namespace Common
