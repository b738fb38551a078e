#pragma once
// The layouts the player screen moves its views between: the constraints common to both looks, the
// half-screen look and the full-screen look. The screen calls the matching operation on each subview of
// its player view that adopts the protocol, in subview order.

class QVPlayerCommonSize {
  public:
    virtual ~QVPlayerCommonSize() = default;
    virtual void makeForCommonSize() = 0;
};

class QVPlayerHalfSize {
  public:
    virtual ~QVPlayerHalfSize() = default;
    virtual void remakeForHalfSize() = 0;
};

class QVPlayerFullSize {
  public:
    virtual ~QVPlayerFullSize() = default;
    virtual void remakeForFullSize() = 0;
};
