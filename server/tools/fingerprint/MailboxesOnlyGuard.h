#pragma once
// Holds the engine's mailboxes-only flag for a template transfer: Set once the work may start,
// Clear where a module failure lets polling run again, and cleared whatever way the guard
// goes, so that no exit path leaves the link thread serving mailboxes only.

#include <functional>
#include <utility>

class MailboxesOnlyGuard {
public:
    using Switch = std::function<void(bool)>;
    explicit MailboxesOnlyGuard(Switch sw) : switch_(std::move(sw)) {}
    ~MailboxesOnlyGuard() { Clear(); }
    MailboxesOnlyGuard(const MailboxesOnlyGuard&) = delete;
    MailboxesOnlyGuard& operator=(const MailboxesOnlyGuard&) = delete;

    void Set()
    {
        if (switch_) switch_(true);
        set_ = true;
    }
    void Clear()
    {
        if (set_ && switch_) switch_(false);
        set_ = false;
    }
    bool IsSet() const { return set_; }

private:
    Switch switch_;
    bool set_ = false;
};
