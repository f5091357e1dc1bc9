#pragma once

namespace Common {

// Every own function that can fail returns one of these; 0 is success.
enum ErrorCode : int {
    NoError = 0,
    OutOfMemory = 1,
    SystemError = 2,
    ThirdPartyError = 3,
    StlException = 4,
    CannotOpen = 5,
    CannotRead = 6,
    CannotWrite = 7,
    AccessDenied = 8,
    Timeout = 9,
    OutOfBounds = 10,
    InvalidParameter = 11,
    InvalidOperation = 12,
    AlreadyExists = 13,
    NotFound = 14,
    NotSupported = 15,
    Unavailable = 16,
    NotImplemented = 20,
    Unreachable = 21,
    GenericError = 22,
};

// The fixed text of a code; "deprecated or unknown error code" for any value outside the table.
const wchar_t* ErrorCodeText(int code);

} // namespace Common
