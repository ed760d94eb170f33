// Answers the kernel layer's message boxes in a test and keeps what each box showed.
// While a BoxRecorder lives it is the message box host; boxes are answered with `answer`.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

struct RecordedBox
{
    std::string text;
    std::string caption;
    UINT type;
};

class BoxRecorder
{
public:
    explicit BoxRecorder(int answer);
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    // The texts of the boxes shown so far, in order.
    std::vector<std::string> texts() const;

    int answer;
    std::vector<RecordedBox> boxes;
};
