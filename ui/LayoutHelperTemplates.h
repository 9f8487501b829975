// LayoutHelperTemplates: makes the layout helpers and the small UI
// components known to object templates, with the settings each takes:
//   LinearLayoutGroup        Orientation (0-3), SplitSetting, horizontalSpacing,
//                            verticalSpacing, horizontalChildAlignment and
//                            verticalChildAlignment (0-8), the four
//                            horizontal/verticalChildForceExpandWidth/Height,
//                            and the row and column groups' own settings
//   AlignmentGridLayoutGroup the grid's settings
//   ReferLayoutElement       referRectContent (a node's RectContent),
//                            ignoreLayout, enable/min/max width and height,
//                            widthBias, heightBias
//   RectContent, HoleMask, SubPanel, RectTransformDebugger: none
//   EdgeAnchor               left/right/bottom/topTarget (node paths),
//                            left/right/bottom/topRelative, ...Absolute,
//                            updateAnchors (0-2)
//   ResizedSnap, ScaledSnap  Target (a node path), RunOnlyOnce
//   SceneObjectCloner        Template (a node path), ItemCount,
//                            IsDestroyDisappearedItems
//   SyncCanvasVisibility     Target (a node path), AlphaTweenSpeed,
//                            HideWhenTargetDeactive
//   ToggledObjects           activate, deactivate (node paths)
//   CoverImage               the image's settings
// Register may be called any number of times; the UI root calls it.
#pragma once

class LayoutHelperTemplates
{
public:
    static void Register();
};
