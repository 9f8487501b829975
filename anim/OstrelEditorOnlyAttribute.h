// OstrelEditorOnlyAttribute: the mark of members that only the tools use
// (a hang point to try, a help reference). It has no members; a member so
// marked names it in its comment, and a build for devices may leave such
// members out.
#pragma once

class OstrelEditorOnlyAttribute
{
};
