using FenraEngine;

// A board piece that its board intro shows, hides and scales. Solid means live on the board: its floor, wall,
// closure or behaviour takes effect.
public interface IPoppable
{
    /// The object the intro scales; its local scale is the piece's shown size.
    GameObject GetGameObject();

    bool IsSolid();

    void SetSolid(bool solid);

    /// 0 at once, 1 uniformly, 2 along X, 3 along Z.
    int GetPopStyle();

    /// 1 or 2: the wave in which the piece pops in.
    int GetPopGroup();

    bool IsVisible();

    void SetVisible(bool visible);

    /// Whether the piece stays in the intro's list once full size.
    bool GetPopFlag();

    /// The local scale the piece's object had when the piece started.
    Vector3 GetBaseScale();
}
