#pragma once
// ZefLock: a mutual-exclusion lock for headers that nearly every file includes (the object
// model's): it names no standard threading header, whose text would otherwise be compiled again
// with every file. It meets the standard's lockable requirements, so std::lock_guard<ZefLock>
// works where <mutex> is included.
class ZefLock
{
public:
    ZefLock();
    ~ZefLock();
    ZefLock(const ZefLock&) = delete;
    ZefLock& operator=(const ZefLock&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    // A std::mutex lives here (its size and alignment are checked where it is made).
    alignas(8) unsigned char m_storage[48];
};
