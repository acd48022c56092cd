// One class run at a time writes a result folder (--out): the first holds a
// lock on a file in it for as long as it runs, and a second one stops and
// says who holds it. The kernel lets go of the lock when its holder ends,
// however it ends.
#pragma once

#include <string>

namespace checker {

class ResultLock {
   public:
    ResultLock() = default;
    ResultLock(const ResultLock&) = delete;
    ResultLock& operator=(const ResultLock&) = delete;
    ~ResultLock();

    // Takes the lock of `dir`, made where it is not there yet; false, with
    // `error` set, where another checker holds it or it cannot be taken.
    bool take(const std::string& dir, std::string& error);

   private:
    int fd_ = -1;
};

}  // namespace checker
