// ScrollListTemplates: makes the scroll-list components known to object
// templates, with the settings each takes:
//   ScrollRectController  none
//   ScrollLayoutElement   template (a node path), scrollRectController (the
//                         node of a ScrollRectController)
//   CenterOnChild         MoveCount, dampTime, nextChildThreshold, adjustTime
//   ScrollArrow           leftArrow, rightArrow, topArrow, bottomArrow (node
//                         paths)
//   ScrollAnimation       animClip (an animation clip's name), animStateName,
//                         defaultClipName
//   AutoResizeScrollText  text (the node of a Text), style (0 Text, 1 Chat),
//                         paragraphHistory
// Register may be called any number of times; the UI root calls it.
#pragma once

class ScrollListTemplates
{
public:
    static void Register();
};
