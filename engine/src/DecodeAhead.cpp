// Decoding pictures ahead: one worker thread decodes the files a coming scene will load, the main
// thread turns them into textures a few a tick and takes the rest when the scene asks for them.
#include "DecodeAhead.h"

#include <atomic>

#include "eng/Files.h"

namespace eng {
namespace {

std::atomic<bool> gDecodeAhead{true};

}  // namespace

TextureCache::TextureCache() : ahead_(std::make_unique<Ahead>()) {}

TextureCache::~TextureCache() {
    ahead_->shutDown();
}

void TextureCache::setDecodeAheadEnabled(bool enabled) {
    gDecodeAhead = enabled;
}

bool TextureCache::decodeAheadEnabled() {
    return gDecodeAhead;
}

void TextureCache::decodeAhead(const std::vector<std::string>& assetNames) {
    queueAhead(assetNames, 0, 0);
}

void TextureCache::decodeCellSheetsAhead(const std::vector<std::string>& assetNames, int cellWidth,
                                         int cellHeight) {
    if (cellWidth <= 0 || cellHeight <= 0) return;
    queueAhead(assetNames, cellWidth, cellHeight);
}

void TextureCache::queueAhead(const std::vector<std::string>& assetNames, int cellWidth, int cellHeight) {
    if (!gDecodeAhead) return;
    Ahead& a = *ahead_;
    std::unique_lock lock(a.mutex);
    bool added = false;
    for (const std::string& name : assetNames) {
        if (textures_.count(name) != 0 || cellSheets_.count(name) != 0 || a.find(name)) continue;
        // Paths are resolved here: the file search is not the worker's to share.
        const std::string path = files().fullPathFor(name);
        if (path.empty()) continue;  // addImage logs it and shows the placeholder as always
        auto slot = std::make_shared<Ahead::Slot>();
        slot->name = name;
        slot->path = path;
        slot->cellWidth = cellWidth;
        slot->cellHeight = cellHeight;
        a.slots.push_back(std::move(slot));
        added = true;
    }
    if (!added || a.working) return;
    a.platform = &platformServices();
    if (a.worker.joinable()) {
        // The last worker has ended (working is false): collect it before starting the next.
        lock.unlock();
        a.worker.join();
        lock.lock();
    }
    a.working = true;
    a.worker = std::thread([&a] { a.run(); });
}

void TextureCache::uploadDecoded(std::size_t count) {
    Ahead& a = *ahead_;
    while (count > 0) {
        std::shared_ptr<Ahead::Slot> done;
        {
            std::lock_guard lock(a.mutex);
            for (const auto& s : a.slots) {
                if (s->state == Ahead::State::Done) {
                    done = s;
                    break;
                }
            }
            if (!done) return;
            a.forget(done);
        }
        // A picture the worker could not decode goes the usual way when it is asked for, with the
        // usual log line.
        if (done->packed) {
            done->packed->setName(done->name);
            cellSheets_[done->name] = std::move(done->packed);
        } else if (done->ok && done->cellWidth == 0) {
            cacheUploaded(done->name, done->image);
        }
        --count;
    }
}

std::size_t TextureCache::decodingAhead() const {
    std::lock_guard lock(ahead_->mutex);
    return ahead_->slots.size();
}

}  // namespace eng
