#pragma once
// The template module of a simulated fingerprint reader, by its type: FPD (5), FP1 (8, 15),
// SIF (17). Slots 0..19999 and a count. What 0 and 9999 mean belongs to the real readers; this
// is a model: in the fields that carry index 0 as 9999 (template writes and reads of all
// three modules, the FP1 and SIF single deletes) 9999 names slot 0, so user 4999 finger 2
// shares it; MOD_FPD_DELETE (little-endian) and MOD_FP1_QUERY name the slot as they stand.
//   FPD: a 12-byte module frame whose sum is wrong gets no reply; the four 212-byte chunks of a
//     write are stored after chunk 3; a read gives RSP_DATA [0][212] or RSP_ACK when empty.
//   FP1: pieces go into a 1440-byte image; the commit checks its markers and checksums and
//     answers with the new count; queries, the first piece (200 bytes) and further pieces of
//     the last queried template; scanning stopped or started.
//   SIF: update mode, the text shown, 192-byte chunks; module replies LEN 22 with 'a' at 16.
// Faults: silence or RSP_ERROR at the k-th template request, a commit count that does not rise,
// a read-back differing at one record byte. Callers hold the reader's lock.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

inline constexpr int SIM_TEMPLATE_SLOTS = 20000;

class SimTemplateModule {
public:
    enum class Kind { None, Fpd, Fp1, Sif };
    explicit SimTemplateModule(int controllerType);

    // Whether `ctl` is one of the template commands this module serves.
    bool Serves(std::uint8_t ctl) const;
    // [code][data], or nothing: no reply.
    std::optional<std::vector<std::uint8_t>> Serve(std::uint8_t ctl, const std::uint8_t* data, std::size_t len);

    // The stored template of a slot (FPD 812, FP1 1432, SIF 768 bytes); empty when none.
    std::vector<std::uint8_t> Slot(int slot) const;
    void SetSlot(int slot, std::vector<std::uint8_t> tmpl);
    bool Scanning() const { return scanning_; }
    char Mode() const { return mode_; }
    const std::string& Shown() const { return shown_; }

    enum class RequestFault { None, Silence, Error };
    // The k-th template request from now (1 = the next) gets `fault`.
    void FailRequest(int k, RequestFault fault);
    void SetCommitCountStuck(bool on) { commitStuck_ = on; }
    // Chunk reads give the byte at template offset `n` inverted (-1: none).
    void SetReadBackDiffersAt(int n) { differAt_ = n; }

private:
    std::vector<std::uint8_t> ServeFpd(std::uint8_t ctl, const std::uint8_t* d, std::size_t len, bool& silent);
    std::vector<std::uint8_t> ServeFp1(std::uint8_t ctl, const std::uint8_t* d, std::size_t len);
    std::vector<std::uint8_t> ServeSif(std::uint8_t ctl, const std::uint8_t* d, std::size_t len);
    std::vector<std::uint8_t> ReadChunk(int slot, int chunk, std::size_t size, std::size_t step);
    void WriteChunk(int slot, int chunk, const std::uint8_t* bytes, std::size_t size, std::size_t step,
                    std::size_t total);
    std::vector<std::uint8_t> Fp1CountReply() const;
    std::vector<std::uint8_t> SifReply() const;

    Kind kind_;
    std::map<int, std::vector<std::uint8_t>> slots_;
    std::vector<std::uint8_t> pending_;   // the chunks of the write under way
    std::array<std::uint8_t, 1440> image_{};
    int readSlot_ = -1;                   // FP1: the template being read
    bool scanning_ = true;
    char mode_ = '1';
    std::string shown_;
    int requests_ = 0;
    std::map<int, RequestFault> faults_;
    bool commitStuck_ = false;
    int differAt_ = -1;
};
