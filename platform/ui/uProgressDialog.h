#pragma once
// Progress of a long operation in a small modeless window, with a button
// that lets the operator ask to stop.

#include "platform/uDialogs.h"

#include <memory>

class QProgressDialog;

class TProgressDialog : public IProgress {
public:
    TProgressDialog();
    ~TProgressDialog() override;
    void Start(const std::string& caption, int total) override;
    bool Step(int position, const std::string& text) override;
    void Finish() override;

private:
    std::unique_ptr<QProgressDialog> FDialog;
};
