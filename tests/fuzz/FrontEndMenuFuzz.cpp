// libFuzzer target: arbitrary bytes as the menu data a modder writes: action strings, display
// texts with data references (values that name each other, themselves or nothing), and item trees
// whose children point anywhere among the descriptors, cycles and self-references included.
// Every reader stays bounded (no unbounded recursion or output), and the sanitizers catch the rest.
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuDescription.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/frontend/ZNFE_ActionMessage.h"
#include "code/brantle/frontend/ZNFE_BaseItem.h"
#include "code/brantle/frontend/ZNFE_TextExpansion.h"
#include "code/brantle/frontend/ZNFE_TextWrap.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A font whose measure claims whatever the input says fits.
class MenuFuzzMeasure : public ZNFE_TextMeasure
{
public:
    explicit MenuFuzzMeasure(size_t fit) : m_Fit(fit) {}
    size_t FitText(const char*, size_t, float, float) const override { return m_Fit; }
    float TextWidth(const char*, float) const override { return 1.0f; }

private:
    size_t m_Fit;
};

bool MenuFuzzLookup(const char* name, std::string* text, void* user)
{
    const auto& values = *static_cast<const std::map<std::string, std::string>*>(user);
    const auto found = values.find(name);
    if (found == values.end())
        return false;
    *text = found->second;
    return true;
}

class MenuFuzzFactory : public ZNFE_ItemFactory
{
public:
    ZNFE_BaseItem* CreateItem(ZNFE_BaseItemDesc* descriptor, const char*) override
    {
        if (m_Items.size() >= 4096)
            std::abort(); // the tree bounds must hold long before this
        m_Items.push_back(std::make_unique<ZNFE_BaseItem>());
        m_Items.back()->SetDescription(descriptor);
        return m_Items.back().get();
    }
    void Build(ZNFE_BaseItem* root)
    {
        std::vector<ZNFE_BaseItem*> pending{root};
        while (!pending.empty()) {
            ZNFE_BaseItem* item = pending.back();
            pending.pop_back();
            const size_t first = m_Items.size();
            (void)item->CreateChildren(*this);
            for (size_t i = first; i < m_Items.size(); ++i)
                pending.push_back(m_Items[i].get());
        }
    }
    std::vector<std::unique_ptr<ZNFE_BaseItem>> m_Items;
};

ZefPtr<ZNFE_BaseItemDesc> MenuFuzzRecord(uint8_t kind, const std::string& name)
{
    ZNFE_BaseItemDesc* record = nullptr;
    switch (kind % 5) {
    case 0:
        record = static_cast<ZNFE_BaseItemDesc*>(ZNFE_MenuDescription::sClass.CreateInstance());
        break;
    case 1:
        record = static_cast<ZNFE_BaseItemDesc*>(ZNFE_MenuButtonDesc::sClass.CreateInstance());
        break;
    case 2:
        record = static_cast<ZNFE_BaseItemDesc*>(ZNFE_TextBoxDesc::sClass.CreateInstance());
        break;
    case 3:
        record = static_cast<ZNFE_BaseItemDesc*>(ZNFE_TextEditBoxDesc::sClass.CreateInstance());
        break;
    default:
        record = static_cast<ZNFE_BaseItemDesc*>(ZNFE_BaseGfxItemDesc::sClass.CreateInstance());
        break;
    }
    ZefPtr<ZNFE_BaseItemDesc> held(record);
    if (held != nullptr)
        held->m_ItemName = XString(name.c_str());
    return held;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (FuzzStartQuietly(), true);
    (void)ready;
    if (size < 2 || size > 8192)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0: {
        ZNFE_ParsedAction parsed;
        (void)ZNFE_ParseAction(text.c_str(), &parsed);
        break;
    }
    case 1: {
        // Lines "name=value" are the data values; the last line is the text to expand.
        std::map<std::string, std::string> values;
        size_t start = 0;
        std::string last;
        while (start <= text.size()) {
            const size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                values[line.substr(0, equals)] = line.substr(equals + 1);
            last = line;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        std::string out;
        ZNFE_ExpandTextInto(last.c_str(), &out, MenuFuzzLookup, &values);
        if (out.size() >= kZNFE_ExpansionBufferSize)
            std::abort();
        break;
    }
    case 3: {
        // Wrapping: a line never holds more than the text, and every line moves on.
        std::vector<ZNFE_WrappedLine> lines;
        const MenuFuzzMeasure measure(data[0] / 4);
        ZNFE_WrapText(text.c_str(), measure, 1.0f, 10.0f, &lines);
        if (lines.size() > text.size())
            std::abort();
        const ZNFE_MonospaceMeasure mono;
        ZNFE_WrapText(text.c_str(), mono, 1.0f + float(data[0] % 7), 40.0f, &lines);
        if (lines.size() > text.size())
            std::abort();
        break;
    }
    default: {
        // Each byte pair: a descriptor's class and the descriptor its next child is.
        const size_t count = 1 + text.size() % 16;
        std::vector<ZefPtr<ZNFE_BaseItemDesc>> records;
        for (size_t i = 0; i < count; ++i)
            records.push_back(MenuFuzzRecord(uint8_t(text[i % text.size()]), "I" + std::to_string(i)));
        for (size_t i = 0; i + 1 < text.size(); i += 2) {
            ZNFE_BaseItemDesc* parent = records[uint8_t(text[i]) % count].Get();
            const uint8_t pick = uint8_t(text[i + 1]);
            ZNFE_BaseItemDesc* child = pick == 0xFF ? nullptr : records[pick % count].Get();
            if (parent != nullptr)
                (void)parent->m_ChildrenItems.Append(child);
        }
        ZNFE_BaseItem root;
        root.SetDescription(records[0].Get());
        MenuFuzzFactory factory;
        factory.Build(&root);
        (void)root.FindItem("I3");
        (void)root.FindItemAt(0.0f, 0.0f);
        (void)root.HasArrived();
        // Break the descriptor cycles so the records go.
        for (auto& record : records)
            if (record != nullptr)
                (void)record->m_ChildrenItems.Remove(0, record->m_ChildrenItems.GetCount());
        break;
    }
    }
    return 0;
}
