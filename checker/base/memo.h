// Results of a pure function kept by a key that holds all of its arguments,
// shared by the threads of the process: what a class computes again and
// again (the model's runs for the same difference of two students) is then
// computed once, and a thread that asks for a value another is computing
// waits for it. Bounded by the bytes of the keys it holds: once full it keeps
// nothing more, and every call past that computes afresh.
#pragma once

#include <cstddef>
#include <future>
#include <mutex>
#include <string>
#include <unordered_map>

namespace checker {

template <typename Value>
class Memo {
   public:
    explicit Memo(std::size_t mostBytes) : mostBytes_(mostBytes) {}

    // The value kept for `key`, or `compute()`'s, kept where there is room.
    // Where `compute` throws, nothing is kept and those who waited for it
    // get the same exception.
    template <typename Compute>
    Value get(const std::string& key, Compute compute) {
        std::unique_lock<std::mutex> hold(lock_);
        const auto found = kept_.find(key);
        if (found != kept_.end()) {
            const std::shared_future<Value> kept = found->second;
            hold.unlock();
            return kept.get();
        }
        if (bytes_ + key.size() > mostBytes_) {
            hold.unlock();
            return compute();
        }
        std::promise<Value> promise;
        kept_.emplace(key, promise.get_future().share());
        bytes_ += key.size();
        hold.unlock();
        try {
            Value value = compute();
            promise.set_value(value);
            return value;
        } catch (...) {
            hold.lock();
            kept_.erase(key);
            bytes_ -= key.size();
            promise.set_exception(std::current_exception());
            throw;
        }
    }

   private:
    const std::size_t mostBytes_;
    std::mutex lock_;
    std::unordered_map<std::string, std::shared_future<Value>> kept_;
    std::size_t bytes_ = 0;
};

}  // namespace checker
