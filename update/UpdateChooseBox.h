// UpdateChooseBox: the update's questions on "ui/prefab/UI_Update_Confirm":
// whether to take a program update (confirm, and cancel only when the
// update may be skipped) and which store update style to use. Each is a
// routine that ends once a button is pressed, then destroys the box; a
// missing template answers at once, and a box destroyed before an answer
// ends the routine with the answer it started with. Each open box is told
// to DialogReport. Main thread only.
#pragma once

#include "platform/engine/Routine.h"
#include "util/ReturnTuple.h"

#include <memory>
#include <string>

class UpdateChooseBox
{
public:
    enum class NHBUpdateStyle
    {
        None = 0,
        InGame = 1,
        PopNHB = 2,
    };

    // value_0: confirmed; value_1: false. The box shows the template's own
    // texts; the title and content go only into the dialog's report
    // (DialogReport). A missing template answers (false, false).
    static Ostrel::Routine ChooseWhetherUpdate(std::string title, std::string content,
                                               std::shared_ptr<ReturnTuple<bool, bool>> result,
                                               bool canSkipUpdate);
    // Btn_Type01 answers PopNHB, Btn_Type02 InGame; a missing template
    // answers InGame.
    static Ostrel::Routine ChooseNHBUpdateStyle(std::shared_ptr<ReturnTuple<NHBUpdateStyle>> result);
};
