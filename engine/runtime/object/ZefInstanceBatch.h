#pragma once
// ZefInstanceBatch: instance-list upkeep at one lock per batch instead of one per object. While a
// batch lives, the instances of its class made on its thread are chained among themselves and
// joined to the class's list in one step (one lock) when the batch ends, or before an instance of
// the class is removed on that thread. Until then the class's list and live count do not show
// them, and the objects stay on the thread that made them. A file's reader makes its objects in
// one.
//
//   {
//       ZefInstanceBatch batch(&cls);
//       for (...)
//           objects.push_back(cls.CreateInstance());
//   } // joined here (or earlier with batch.Join())
class ZefClass;
class ZefObjectBase;

class ZefInstanceBatch
{
public:
    explicit ZefInstanceBatch(ZefClass* cls);
    ~ZefInstanceBatch();
    ZefInstanceBatch(const ZefInstanceBatch&) = delete;
    ZefInstanceBatch& operator=(const ZefInstanceBatch&) = delete;

    // Joins the instances chained so far to the class's list; the batch goes on.
    void Join();
    // Instances chained and not joined yet.
    int GetPendingCount() const { return m_count; }

    // The innermost open batch of cls on this thread, or null.
    static ZefInstanceBatch* Find(const ZefClass* cls);
    // Chains a new instance (newest first); ZefClass::AddInstance.
    void Add(ZefObjectBase* object);

private:
    ZefClass* m_class;
    ZefInstanceBatch* m_outer;
    ZefObjectBase* m_first = nullptr; // newest
    ZefObjectBase* m_last = nullptr;  // oldest
    int m_count = 0;
};
