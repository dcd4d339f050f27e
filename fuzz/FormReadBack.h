// FormReadBack.h — the round the form-file fuzz targets make: read the input as a form file
// under a root with a stage, once with every item error handled (the skip paths) and once
// without (the fatal paths); write back whatever was read, which must read again without error.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Exception.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace fuzz {

// A root component of class [Root] holding one [Stage] named "Stage", where records are read.
template<class Root, class Stage>
struct TStageForm {
    Root root{nullptr};
    Stage* stage;
    TStageForm() : stage(new Stage(&root)) {
        stage->SetName("Stage");
        if constexpr (std::is_base_of_v<kelvory::winlib::TControl, Stage> &&
                      std::is_base_of_v<kelvory::winlib::TWinControl, Root>)
            stage->SetParent(&root);
    }

    kelvory::winlib::TReaderOptions Options(bool handled) {
        kelvory::winlib::TReaderOptions o;
        o.Root = &root;
        o.Parent = stage;
        if (handled) {
            o.OnError = [](const std::string&) { return true; };
            o.OnFindMethod = [](const std::string&) { return kelvory::winlib::TMethod(); };
            o.OnSetName = [this](kelvory::winlib::TComponent*, std::string& name) {
                for (int n = 1; !name.empty() && root.FindComponent(name); ++n) name = "Component" + std::to_string(n);
            };
        }
        return o;
    }
};

template<class Root, class Stage>
void ReadOnce(std::string_view data, bool handled) {
    TStageForm<Root, Stage> form;
    std::vector<kelvory::winlib::TComponent*> top;
    try {
        kelvory::winlib::TReader reader(data, form.Options(handled));
        top = reader.ReadComponents();
    } catch (const kelvory::winlib::EReadError&) {
        if (form.root.GetComponentCount() != 1) std::abort(); // a failed read left components behind
        return;
    }
    std::string saved;
    try {
        kelvory::winlib::TWriter writer(saved, &form.root);
        writer.WriteComponents(top);
    } catch (const kelvory::winlib::EWriteError&) {
        return; // nesting the writer refuses
    }
    TStageForm<Root, Stage> again;
    kelvory::winlib::TReader reader(saved, again.Options(false));
    reader.ReadComponents(); // must not throw: what was read can be written and read back
}

template<class Root, class Stage>
void ReadBothWays(std::string_view data) {
    ReadOnce<Root, Stage>(data, true);
    ReadOnce<Root, Stage>(data, false);
}

} // namespace fuzz
