#pragma once
// BarProgress: a dialog's own progress bar (its range and position) as a long job moves it on
// the worker. Each change goes to `sink` (value, maximum); the QDialog posts it to its bar,
// tests record it.

#include <functional>

class BarProgress {
public:
    std::function<void(int value, int maximum)> sink;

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
    void ToMaximum()
    {
        value_ = maximum_;
        Report();
    }
    int Value() const { return value_; }
    int Maximum() const { return maximum_; }

private:
    void Report() const
    {
        if (sink) sink(value_, maximum_);
    }
    int value_ = 0;
    int maximum_ = 0;
};
