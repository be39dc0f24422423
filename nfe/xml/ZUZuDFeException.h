#pragma once
// Errors of every electronic-fiscal-document step (building, signing,
// sending, reading replies). The message is the text passed in, unchanged.

#include "nfe/model/ZUZuException.h"

#include <string>

class EZUZuDFeException : public EZUZuException {
public:
    explicit EZUZuDFeException(std::string message) : EZUZuException(std::move(message)) {}
    // The same exception; kept for the callers that name this form.
    static EZUZuDFeException CreateDef(std::string message) { return EZUZuDFeException(std::move(message)); }
};

// A certificate without its private key (raised by the certificate layer).
class EZUZuDFeExceptionNoPrivateKey : public EZUZuDFeException {
public:
    using EZUZuDFeException::EZUZuDFeException;
};

// A transport time-out (raised by the web-service frame).
class EZUZuDFeExceptionTimeOut : public EZUZuDFeException {
public:
    using EZUZuDFeException::EZUZuDFeException;
};

// Errors of the NF-e component, its services and its receipt classes.
class EZUZuNFeException : public EZUZuDFeException {
public:
    using EZUZuDFeException::EZUZuDFeException;
};
