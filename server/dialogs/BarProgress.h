#pragma once
// BarProgress: a dialog's own progress bar (its range and position) as a long job moves it on
// the worker, and the status line beside it when the job has one. Each change of the bar goes
// to `sink` (value, maximum), each status text to `textSink`; the QDialog posts them to its
// widgets, tests record them.

#include <algorithm>
#include <functional>
#include <string>

class BarProgress {
public:
    std::function<void(int value, int maximum)> sink;
    std::function<void(const std::string& text)> textSink;

    void SetRange(int maximum)
    {
        maximum_ = maximum;
        value_ = 0;
        Report();
    }
    void Step()
    {
        ++value_;
        Report();
    }
    // To `value`, within the range.
    void MoveTo(int value)
    {
        value_ = std::clamp(value, 0, std::max(maximum_, 0));
        Report();
    }
    void ToMaximum()
    {
        value_ = maximum_;
        Report();
    }
    int Value() const { return value_; }
    int Maximum() const { return maximum_; }
    void SetText(const std::string& text) const
    {
        if (textSink) textSink(text);
    }

private:
    void Report() const
    {
        if (sink) sink(value_, maximum_);
    }
    int value_ = 0;
    int maximum_ = 0;
};
