/*
 * Resets its walk state in PreApply and holds a user object; the handler table is only its end
 * row.
 */
#include "engine/resources/convert/XConvertSkeletonAction.h"

ZEF_IMPLEMENT_CLASS(XConvertSkeletonAction, XAction)

namespace {
const XActionMethodRow kConvertSkeletonActionRows[] = {
    {nullptr, nullptr, 0, 0},
};
} // namespace

ZEF_ACTION_METHODS(XConvertSkeletonAction, kConvertSkeletonActionRows)

XConvertSkeletonAction::~XConvertSkeletonAction() = default;

ZefResult XConvertSkeletonAction::PreApply(XContainer*)
{
    m_inSkeleton = false;
    m_changed = false;
    // The stack starts with one empty frame, not with none, so there is a current frame from the
    // start.
    m_frames.assign(1, Frame());
    m_boneNumbers.clear();
    return S_OK;
}

ZefResult XConvertSkeletonAction::SetUserObject(ZefObjectBase* object)
{
    m_UserObject = object;
    return S_OK;
}
