#include "server/tools/fingerprint/TemplateTransfer.h"

#include "platform/AtomicFile.h"

#include "protocol/CommandCodes.h"
#include "server/tools/fingerprint/TemplateCommands.h"
#include "server/dialogs/ToolStrings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

using namespace std::chrono_literals;

namespace {

constexpr int DOWNLOAD_ATTEMPTS = 3;
constexpr int UPLOAD_ATTEMPTS = 5;
constexpr int SCANNING_ATTEMPTS = 3;
constexpr std::uint16_t SIF_TEXT_TIME = 1500;
constexpr std::uint16_t SIF_DONE_TIME = 50;
constexpr char SIF_DONE_TEXT[] = "Completed !     ";
constexpr std::size_t FPD_CHUNK_LAST = 3 + FPD_CHUNK_SIZE;   // position of a chunk's last byte
constexpr std::size_t SIF_CHUNK_LAST = 3 + SIF_CHUNK_SIZE;

// Clears the flag however a command ends.
class ClearOnExit {
public:
    explicit ClearOnExit(MailboxesOnlyGuard& g) : g_(g) {}
    ~ClearOnExit() { g_.Clear(); }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

private:
    MailboxesOnlyGuard& g_;
};

bool TakesPart(const ShareBlock& share, int node, int type, bool forDelete)
{
    return share.pollNode[node] != 0 && share.nodeType[node] == type && (!forDelete || ShareLoad(share.failCount[node]) == 0);
}

void CopyFrom(const ToolReply& r, std::size_t from, std::span<std::uint8_t> out)
{
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = r.At(from + i);
}

bool WholeRange(const TemplateScope& s)
{
    return s.userFrom == 0 && s.userTo == TEMPLATE_LAST_USER;
}

} // namespace

std::vector<std::uint8_t> TemplateNodes(const ShareBlock& share, const TemplateScope& scope, bool forDelete)
{
    std::vector<std::uint8_t> nodes;
    const int type = share.nodeType[scope.node];
    if (scope.singleReader) {
        if (TakesPart(share, scope.node, type, forDelete)) nodes.push_back(scope.node);
        return nodes;
    }
    for (int n = 1; n <= TEMPLATE_LAST_NODE; ++n)
        if (TakesPart(share, n, type, forDelete)) nodes.push_back(static_cast<std::uint8_t>(n));
    return nodes;
}

std::string TemplateIndexText(const char* prefix, std::uint8_t node, int user, int finger)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s:%03d:%04d.%d", prefix, node, user, finger);
    return buf;
}

TemplateTransfer::TemplateTransfer(ToolRequester requester, DialogHost& host, BarProgress& progress,
                                   LinkSleeper& sleeper, MailboxesOnlyGuard::Switch mailboxesOnly)
    : req_(std::move(requester)), host_(host), progress_(progress), sleeper_(sleeper), guard_(std::move(mailboxesOnly))
{
}

void TemplateTransfer::Line(const std::string& text)
{
    line_ = text;
    progress_.SetText(line_);
}

void TemplateTransfer::Append(char c)
{
    line_ += c;
    progress_.SetText(line_);
}

void TemplateTransfer::ModuleFailed()
{
    guard_.Clear();
    if (req_.Cancelled()) return;   // refused after a cancel: no failure of the reader
    host_.ShowMessage(IDS_COMM_ERROR);
    Line("Delete DataBase Failed !");
}

void TemplateTransfer::FileError(const std::string& path, const std::string& systemText)
{
    host_.ShowMessage(IDS_TEMPLATE_FILE_ERROR, {path, systemText});
}

// ---- support routines ----

bool TemplateTransfer::ShowReaderText(std::uint8_t node, std::uint16_t displayTime, std::string_view text)
{
    const TemplateData d = ShowText(text, displayTime);
    return req_.Send(node, CMD_FP_SHOW_TEXT, d).Came();
}

bool TemplateTransfer::SendSifCommand(std::uint8_t node, std::span<const std::uint8_t> data)
{
    if (SifReplyGood(req_.Send(node, CMD_FP_MODULE, data))) return true;
    ModuleFailed();
    return false;
}

void TemplateTransfer::SetScanning(std::uint8_t node, bool stop)
{
    const std::uint8_t d[] = {static_cast<std::uint8_t>(stop ? 1 : 0)};
    for (int i = 0; i < SCANNING_ATTEMPTS; ++i)
        if (req_.Send(node, CMD_FP_SET_SCANNING, d).Came()) return;
    if (req_.Cancelled()) return;
    host_.ShowMessage(IDS_COMM_ERROR);
    Line("Cann't Stop Fingerprint !");
}

TemplateTransfer::DeleteResult TemplateTransfer::DeleteFp1Template(std::uint8_t node, int index)
{
    if (!req_.Send(node, CMD_FP_MODULE, Fp1Delete(index)).Came()) {
        ModuleFailed();
        return DeleteResult::NoReply;
    }
    const ToolReply count = req_.Send(node, CMD_FP_MODULE, Fp1Count());
    if (!count.Came()) {
        ModuleFailed();
        return DeleteResult::NoReply;
    }
    const std::optional<int> n = Fp1ModuleCount(count);
    if (!n) return DeleteResult::BadCount;
    templateCount_ = *n;
    return DeleteResult::Counted;
}

bool TemplateTransfer::WriteFp1Template(std::uint8_t node, int index,
                                        std::span<const std::uint8_t, FP1_TEMPLATE_SIZE> tmpl)
{
    (void)DeleteFp1Template(node, index);
    const Fp1TemplateImage image = MakeFp1TemplateImage(tmpl);
    for (std::size_t off = 0; off < image.size(); off += FP1_PIECE) {
        Append('.');
        const std::size_t len = std::min(FP1_PIECE, image.size() - off);
        const TemplateData d = Fp1PieceWrite(off, std::span(image).subspan(off, len));
        if (!req_.Send(node, CMD_FP_WRITE_TEMPLATE, d).Came()) return false;
    }
    const std::optional<int> n = Fp1ModuleCount(req_.Send(node, CMD_FP_WRITE_TEMPLATE, Fp1Commit(index)));
    if (!n || *n <= templateCount_) return false;
    templateCount_ = *n;
    return true;
}

Fp1Result TemplateTransfer::QueryFp1Template(std::uint8_t node, int index)
{
    const std::optional<Fp1QueryResult> q = Fp1QueryReply(req_.Send(node, CMD_FP_MODULE, Fp1Query(index)));
    if (!q) {
        ModuleFailed();
        return Fp1Result::Failed;
    }
    if (!q->exists) return Fp1Result::None;
    templateCount_ = q->count;
    return Fp1Result::Done;
}

Fp1Result TemplateTransfer::ReadFp1Template(std::uint8_t node, int index, std::span<std::uint8_t, FP1_TEMPLATE_SIZE> out)
{
    const Fp1Result q = QueryFp1Template(node, index);
    if (q != Fp1Result::Done) return q;
    const ToolReply first = req_.Send(node, CMD_FP_READ_TEMPLATE, Fp1FirstPieceRead(index));
    if (!PieceArrived(first, FP1_PIECE)) return Fp1Result::Failed;
    CopyFrom(first, 4, out.first(FP1_PIECE));
    for (std::size_t off = FP1_PIECE; off < out.size(); off += FP1_PIECE) {
        const std::size_t len = std::min(FP1_PIECE, out.size() - off);
        Append('.');
        const ToolReply r = req_.Send(node, CMD_FP_READ_TEMPLATE, Fp1PieceRead(off, len));
        if (!PieceArrived(r, len)) return Fp1Result::Failed;
        CopyFrom(r, 4, out.subspan(off, len));
    }
    return Fp1Result::Done;
}

// ---- steps around a node's turn ----

void TemplateTransfer::BeginSifUpload(std::uint8_t node)
{
    KeepFinish(TemplateModule::Sif, node);
    if (SendSifCommand(node, SifSetMode('0'))) ShowReaderText(node, SIF_TEXT_TIME, "Database Upload!");
}

void TemplateTransfer::FinishSif(std::uint8_t node)
{
    if (SendSifCommand(node, SifSetMode('1'))) ShowReaderText(node, SIF_DONE_TIME, SIF_DONE_TEXT);
    Finished(node);
}

void TemplateTransfer::KeepFinish(TemplateModule m, std::uint8_t node)
{
    static constexpr std::uint8_t SCANNING_ON[] = {0};
    if (m == TemplateModule::Fp1) req_.KeepForCancel(node, node, CMD_FP_SET_SCANNING, SCANNING_ON);
    if (m == TemplateModule::Sif) req_.KeepForCancel(node, node, CMD_FP_MODULE, SifSetMode('1'));
}

void TemplateTransfer::Finished(std::uint8_t node)
{
    if (!req_.Cancelled()) req_.DropForCancel(node);
}

void TemplateTransfer::Wait(std::chrono::milliseconds d)
{
    if (!req_.Cancelled()) sleeper_.Sleep(d);
}

void TemplateTransfer::Prepare(TemplateModule m, std::uint8_t node)
{
    switch (m) {
    case TemplateModule::Fpd:
        req_.Send(node, CMD_FP_MODULE, FpdPrepareDownload());
        Wait(200ms);
        req_.Send(node, CMD_FP_MODULE, FpdPrepare());
        break;
    case TemplateModule::Fp1:
        SetScanning(node, true);
        Wait(1000ms);
        break;
    case TemplateModule::Sif:
        if (SendSifCommand(node, SifSetMode('0'))) ShowReaderText(node, SIF_TEXT_TIME, "Update Database!");
        break;
    }
}

void TemplateTransfer::Finish(TemplateModule m, std::uint8_t node)
{
    switch (m) {
    case TemplateModule::Fpd: break;
    case TemplateModule::Fp1:
        SetScanning(node, false);
        Wait(1000ms);
        SetScanning(node, false);
        break;
    case TemplateModule::Sif: FinishSif(node); return;
    }
    Finished(node);
}

// ---- download ----

bool TemplateTransfer::WriteAttempt(TemplateModule m, std::uint8_t node, int index, const TemplateRecord& rec)
{
    if (m == TemplateModule::Fp1) return WriteFp1Template(node, index, rec.Fp1Template().first<FP1_TEMPLATE_SIZE>());
    for (int k = 0; k < TEMPLATE_CHUNKS; ++k) {
        Append('.');
        if (!req_.Send(node, CMD_FP_WRITE_TEMPLATE, ChunkWrite(index, k, rec.Chunk(k))).Good(RSP_ACK)) return false;
    }
    if (m == TemplateModule::Sif) return true;

    Wait(2000ms);
    TemplateRecord back(TemplateModule::Fpd);
    std::fill(back.Bytes().begin(), back.Bytes().end(), 0);
    for (int k = 0; k < TEMPLATE_CHUNKS; ++k) {
        Append('v');
        const ToolReply r = req_.Send(node, CMD_FP_READ_TEMPLATE, ChunkRead(index, k));
        if (r.Code() == RSP_DATA) {
            if (!r.Reaches(FPD_CHUNK_LAST)) return false;   // a short chunk is no read-back
            CopyFrom(r, 4, back.Chunk(k));
        } else if (!r.Came() || r.Code() == RSP_ACK || r.Code() == RSP_ERROR) {
            return false;
        }
    }
    back.Bytes()[0] = rec.Bytes()[0];
    back.Bytes()[1] = rec.Bytes()[1];
    return std::equal(rec.Bytes().begin(), rec.Bytes().begin() + FPD_COMPARED_BYTES, back.Bytes().begin());
}

void TemplateTransfer::Download(TemplateModule m, const std::vector<std::uint8_t>& nodes, const TemplateScope& scope,
                                const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        FileError(path, std::strerror(errno));
        return;
    }
    file.seekg(0, std::ios::end);
    const std::size_t size = TemplateRecordSize(m);
    const auto records = static_cast<std::size_t>(std::max<std::streamoff>(0, file.tellg())) / size;

    ClearOnExit end(guard_);
    guard_.Set();
    const int total = static_cast<int>(records * nodes.size());
    bool aborted = false;
    bool fileFailed = false;
    progress_.SetRange(total);
    for (std::uint8_t node : nodes) {
        if (req_.Cancelled()) break;
        file.clear();
        file.seekg(0);
        KeepFinish(m, node);
        Prepare(m, node);
        for (std::size_t i = 0; i < records && !aborted && !req_.Cancelled(); ++i) {
            TemplateRecord rec(m);
            errno = 0;
            if (!file.read(reinterpret_cast<char*>(rec.Bytes().data()), static_cast<std::streamsize>(size))) {
                FileError(path, std::strerror(errno ? errno : EIO));
                aborted = fileFailed = true;
                break;
            }
            const int index = rec.IndexField();
            const bool zeroAlias = scope.userFrom == 0 && index == TEMPLATE_INDEX_ZERO_FIELD;
            if (zeroAlias || (index >= 2 * scope.userFrom && index <= 2 * scope.userTo + 1)) {
                Line(TemplateIndexText("Index ", node, zeroAlias ? 0 : index / 2, index % 2 + 1));
                bool ok = false;
                for (int a = 0; a < DOWNLOAD_ATTEMPTS && !ok && !req_.Cancelled(); ++a)
                    ok = WriteAttempt(m, node, index, rec);
                if (!ok) aborted = true;
            }
            progress_.Step();
        }
        Finish(m, node);
    }
    progress_.ToMaximum();
    guard_.Clear();
    if (fileFailed || req_.Cancelled()) return;
    if (aborted)
        host_.ShowMessage(IDS_COMM_ERROR);
    else
        Line("Completed !");
}

// ---- upload ----

Fp1Result TemplateTransfer::ReadAttempt(TemplateModule m, std::uint8_t node, int index, TemplateRecord& rec)
{
    if (m == TemplateModule::Fp1) return ReadFp1Template(node, index, rec.Fp1Template().first<FP1_TEMPLATE_SIZE>());
    const std::size_t last = m == TemplateModule::Fpd ? FPD_CHUNK_LAST : SIF_CHUNK_LAST;
    for (int k = 0; k < TEMPLATE_CHUNKS; ++k) {
        Append('.');
        const ToolReply r = req_.Send(node, CMD_FP_READ_TEMPLATE, ChunkRead(index, k));
        if (r.Good(RSP_DATA, last))
            CopyFrom(r, 4, rec.Chunk(k));
        else if (r.Good(RSP_ACK))
            return Fp1Result::None;
        else
            return Fp1Result::Failed;
    }
    return Fp1Result::Done;
}

void TemplateTransfer::Upload(TemplateModule m, const TemplateScope& scope, const std::string& path)
{
    const std::uint8_t node = scope.node;
    platform::AtomicFileWriter file;
    if (!file.Open(path, 0600)) {
        FileError(path, file.Error());
        if (m == TemplateModule::Sif) FinishSif(node);
        return;
    }
    ClearOnExit end(guard_);
    guard_.Set();
    if (m == TemplateModule::Fp1) {
        KeepFinish(m, node);
        SetScanning(node, true);
        Wait(1000ms);
    }
    const int first = 2 * scope.userFrom;
    const int last = 2 * scope.userTo + 1;
    const int total = last - first + 1;
    int written = 0;
    bool aborted = false;
    bool fileFailed = false;
    progress_.SetRange(total);
    for (int index = first; index <= last && !req_.Cancelled(); ++index) {
        TemplateRecord rec(m);
        Line(TemplateIndexText("Index ", node, index / 2, index % 2 + 1));
        Fp1Result got = Fp1Result::Failed;
        for (int a = 0; a < UPLOAD_ATTEMPTS && got == Fp1Result::Failed && !req_.Cancelled(); ++a) {
            Append(' ');
            got = ReadAttempt(m, node, index, rec);
        }
        progress_.Step();
        if (got == Fp1Result::Failed) {
            aborted = !req_.Cancelled();   // refused after a cancel: no failure of the reader
            break;
        }
        if (got == Fp1Result::None) continue;
        rec.SetIndex(index);
        if (!file.Write(rec.Bytes().data(), rec.Size())) {
            aborted = fileFailed = true;
            break;
        }
        ++written;
    }
    // The records read so far are kept, also after a communication failure.
    if (!fileFailed && !file.Commit()) fileFailed = true;
    guard_.Clear();
    if (req_.Cancelled()) return;   // the kept finish step goes out from the runner
    if (fileFailed)
        FileError(path, file.Error());
    else if (aborted)
        host_.ShowMessage(IDS_COMM_ERROR);
    else {
        char text[32];
        std::snprintf(text, sizeof text, "%04d FP Image !", written);
        Line(text);
    }
    if (m == TemplateModule::Fp1) {
        SetScanning(node, false);
        Wait(1000ms);
        Finished(node);
    }
    if (m == TemplateModule::Sif) FinishSif(node);
}

// ---- delete ----

void TemplateTransfer::DeleteStep(int indexes)
{
    progress_.MoveTo(progress_.Value() + indexes);
}

bool TemplateTransfer::DeleteOnNode(TemplateModule m, std::uint8_t node, const TemplateScope& scope)
{
    const int first = 2 * scope.userFrom;
    const int last = 2 * scope.userTo + 1;
    switch (m) {
    case TemplateModule::Fpd:
        req_.Send(node, CMD_FP_MODULE, FpdPrepare());
        for (int index = first; index <= last; ++index) {
            Line(TemplateIndexText("Delete", node, index / 2, index % 2 + 1));
            DeleteStep(1);
            if (!req_.Send(node, CMD_FP_MODULE, FpdDelete(index)).Came()) {
                ModuleFailed();
                return false;
            }
        }
        return true;
    case TemplateModule::Fp1: {
        KeepFinish(m, node);
        SetScanning(node, true);
        char text[48];
        std::snprintf(text, sizeof text, "Delete Fingerprint Data : %03d", node);
        Line(text);
        bool answered = true;
        if (WholeRange(scope)) {
            answered = DeleteFp1Template(node, -1) != DeleteResult::NoReply;
        } else {
            for (int user = scope.userFrom; user <= scope.userTo && answered && !req_.Cancelled(); ++user) {
                std::snprintf(text, sizeof text, "Delete User : %04d", user);
                Line(text);
                DeleteStep(2);
                // A reader that answers nothing ends this node's loop; a bad count goes on.
                const int a = user == 0 ? 1 : 2 * user;
                const int b = user == 0 ? 0 : 2 * user + 1;
                answered = DeleteFp1Template(node, a) != DeleteResult::NoReply &&
                           DeleteFp1Template(node, b) != DeleteResult::NoReply;
            }
        }
        SetScanning(node, false);
        Finished(node);
        return answered;
    }
    case TemplateModule::Sif:
        if (WholeRange(scope)) return SendSifCommand(node, SifDeleteAll());
        for (int index = first; index <= last; ++index) {
            Line(TemplateIndexText("Delete", node, index / 2, index % 2 + 1));
            DeleteStep(1);
            if (!req_.Send(node, CMD_FP_MODULE, SifDelete(index)).Came()) {
                ModuleFailed();
                return false;
            }
        }
        return true;
    }
    return false;
}

void TemplateTransfer::Delete(TemplateModule m, const std::vector<std::uint8_t>& nodes, const TemplateScope& scope)
{
    ClearOnExit end(guard_);
    guard_.Set();
    // The bar counts indexes x nodes; a node's loop that ends early counts as done.
    const int perNode = 2 * (scope.userTo - scope.userFrom + 1);
    progress_.SetRange(static_cast<int>(nodes.size()) * std::max(perNode, 0));
    for (std::size_t i = 0; i < nodes.size() && !req_.Cancelled(); ++i) {
        DeleteOnNode(m, nodes[i], scope);
        progress_.MoveTo(static_cast<int>(i + 1) * std::max(perNode, 0));
    }
    if (!req_.Cancelled()) Line("Delete Completed !");
    guard_.Clear();
}
