#pragma once
// XNotedLinks: the links a file's records were given as they were read, by table index: for
// each record, the objects its references were set to. A reader whose records take their
// references from the file alone can tell from these whether its root reaches every object it
// made, without walking the objects' fields again once they are read.
//
//   links.Start(objectCount);
//   links.BeginRecord(i);                 // before record i is read
//   links.Note(target);                   // as a reference of record i is set to object target
//   bool all = links.RootReachesAll(root, objects);
#include <cstddef>
#include <cstdint>
#include <vector>

class ZefObjectBase;

class XNotedLinks
{
public:
    // Forgets every note; the table has entries 0..count-1 (0: the null reference).
    void Start(size_t count);
    // The notes from now on are record's (records begin in increasing order).
    void BeginRecord(uint32_t record)
    {
        if (record < m_first.size())
            m_first[record] = uint32_t(m_targets.size());
    }
    void Note(uint32_t target) { m_targets.push_back(target); }
    // True when every object of the table (its non-null entries) is root or is reached from
    // root through the noted links. Records never begun have no links; notes outside the table
    // are passed over.
    bool RootReachesAll(uint32_t root, const std::vector<ZefObjectBase*>& objects) const;

private:
    std::vector<uint32_t> m_targets;
    // m_first[r]: record r's first note; its last is before the next begun record's first.
    std::vector<uint32_t> m_first;
};
