#pragma once
// Error raised by the fiscal document components (code tables, document
// tree). It carries the operator's message like every other error.

#include "platform/uSysUtils.h"

class EZUZuException : public Exception {
public:
    using Exception::Exception;
};
