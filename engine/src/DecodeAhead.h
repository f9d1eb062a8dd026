// The texture cache's worker that decodes pictures ahead (TextureCache::decodeAhead): what the
// cache's own file and the decode-ahead file share. Not part of the engine's interface.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "eng/CellSheet.h"
#include "eng/Platform.h"
#include "eng/Renderer.h"
#include "eng/Sprite.h"

namespace eng {

struct TextureCache::Ahead {
    enum class State { Queued, Decoding, Done };
    struct Slot {
        std::string name;
        std::string path;
        State state = State::Queued;
        bool ok = false;
        Image image;
        // A sheet for addCellSheet: packed into cells of this size on the worker, image freed there.
        int cellWidth = 0;
        int cellHeight = 0;
        std::shared_ptr<CellSheet> packed;
    };

    std::mutex mutex;
    std::condition_variable changed;
    // Every picture asked for and not taken yet, in the order asked for.
    std::deque<std::shared_ptr<Slot>> slots;
    // The decoder the worker uses: the platform of the moment decodeAhead was called.
    PlatformServices* platform = nullptr;
    bool stop = false;
    bool working = false;  // the worker runs (it ends when nothing is queued)
    std::thread worker;

    std::shared_ptr<Slot> find(const std::string& name) {
        for (const auto& s : slots)
            if (s->name == name) return s;
        return nullptr;
    }
    void forget(const std::shared_ptr<Slot>& slot) { std::erase(slots, slot); }

    void run() {
        std::unique_lock lock(mutex);
        PlatformServices* decoder = platform;
        while (!stop) {
            std::shared_ptr<Slot> next;
            for (const auto& s : slots) {
                if (s->state == State::Queued) {
                    next = s;
                    break;
                }
            }
            if (!next) break;
            next->state = State::Decoding;
            lock.unlock();
            Image image;
            std::string error;
            std::shared_ptr<CellSheet> packed;
            // A sheet is packed from the decoder's own rows: the whole picture is never copied.
            const bool ok =
                next->cellWidth > 0
                    ? decoder->decodeImageRows(
                          next->path,
                          [&](const std::uint8_t* rgba, int w, int h, int pitch) {
                              packed = CellSheet::pack(rgba, w, h, pitch, next->cellWidth, next->cellHeight);
                          },
                          error)
                    : decoder->decodeImage(next->path, image, error);
            lock.lock();
            next->ok = ok;
            next->image = std::move(image);
            next->packed = std::move(packed);
            next->state = State::Done;
            changed.notify_all();
        }
        working = false;
        changed.notify_all();
        lock.unlock();
        decoder->endOfWorkerThread();
    }

    // Stops the worker after the picture it is decoding and forgets everything.
    void shutDown() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        if (worker.joinable()) worker.join();
        std::lock_guard lock(mutex);
        slots.clear();
        stop = false;
        working = false;
    }

    // Forgets every picture not taken; one being decoded is finished by the worker and dropped.
    void dropAll() {
        std::lock_guard lock(mutex);
        slots.clear();
    }

    // The picture, out of the queue: a finished one, one the worker is on (waited for), or nullptr
    // when it was never asked for or not begun (the caller decodes it itself, which is no slower).
    std::shared_ptr<Slot> take(const std::string& name) {
        std::unique_lock lock(mutex);
        std::shared_ptr<Slot> slot = find(name);
        if (!slot) return nullptr;
        forget(slot);
        if (slot->state == State::Queued) return nullptr;
        changed.wait(lock, [&] { return slot->state == State::Done; });
        return slot;
    }
};

}  // namespace eng
