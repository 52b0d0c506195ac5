using FenraEngine;

// The base of everything that walks the board from cell centre to cell centre: its direction, speed and progress
// toward the target cell, and the motion primitives its step is made of. Every Δt is the engine's step time, which
// inside the fixed-step pass is the fixed step. Pieces read and write the public fields directly.
public class GridMover : MonoBehaviour
{
    protected Transform cached;
    public int direction = Direction.PlusX;
    /// While set the mover cannot be removed and other actors leave it alone (falling, held by a piece).
    public bool untouchable = false;
    /// Neither moves nor decides.
    public bool stopped = true;
    /// Set in the step in which the mover reached a cell centre.
    public bool arrived = false;
    public float walkAnimSpeed = GameConstants.WalkAnimSpeed;
    public float animBoostTime = 0.0f;
    public float animBoostDuration = 0.0f;
    /// Cells a second.
    public float speed = 1.0f;
    /// Cells walked toward the target, 0 up to 1.
    public float progress = 0.0f;
    /// The working size, and the radius within which the mover keeps its distance from the one ahead.
    public float scale;
    /// 0: the x of the local scale at start.
    public float baseScale = 0.0f;
    public int targetX;
    public int targetZ;

    protected virtual void Awake()
    {
        useGUILayout = false;
    }

    public void InitFromTransform()
    {
        cached = transform;
        direction = Direction.FromWalkerYaw(Mathf.RoundToInt(cached.eulerAngles.y), direction);
        if (baseScale == 0.0f)
        {
            scale = cached.localScale.x;
            baseScale = scale;
        }
        else
            scale = baseScale;
    }

    protected Transform Cached()
    {
        if (cached == null)
            cached = transform;
        return cached;
    }

    public void Advance()
    {
        UpdateAnimSpeed();
        float d = speed * Time.deltaTime;
        Cached().position = Cached().position + Along(direction, d);
        progress += d;
    }

    public void SnapToTarget()
    {
        Cached().position = new Vector3(targetX, 0.0f, targetZ);
    }

    public void TurnToDirection()
    {
        Vector3 angles = Cached().eulerAngles;
        float yaw = Mathf.LerpAngle(angles.y, Direction.WalkerYaw(direction), 3.0f * speed * Time.deltaTime);
        Cached().eulerAngles = new Vector3(angles.x, yaw, angles.z);
    }

    /// Back against the direction by 1 / 1.7 of what a step forward would be, so a follower still creeps on.
    public void StepBack()
    {
        float d = speed / 1.7f * Time.deltaTime;
        Cached().position = Cached().position - Along(direction, d);
        progress -= d;
    }

    private static Vector3 Along(int d, float distance)
    {
        return new Vector3(Direction.StepX(d) * distance, 0.0f, Direction.StepZ(d) * distance);
    }

    public void SetStopped(bool v)
    {
        stopped = v;
        Animation walk = animation;
        if (walk == null)
            return;
        if (v)
            walk.Stop();
        else
            walk.Play();
    }

    /// The walk animation runs at animSpeed for `duration` seconds, then at its normal speed again.
    public void SetAnimSpeed(float duration, float animSpeed)
    {
        animBoostTime = 0.0f;
        animBoostDuration = duration;
        SetWalkSpeed(animSpeed);
    }

    public void UpdateAnimSpeed()
    {
        animBoostTime += Time.deltaTime;
        if (animBoostTime >= animBoostDuration)
            ApplyAnimSpeed();
    }

    public void ApplyAnimSpeed()
    {
        SetWalkSpeed(walkAnimSpeed);
    }

    private void SetWalkSpeed(float value)
    {
        Animation walk = animation;
        if (walk == null)
            return;
        AnimationState state = walk[GameConstants.WalkClip];
        if (state != null)
            state.speed = value;
    }

    public float PosX()
    {
        return Cached().position.x;
    }

    public float PosZ()
    {
        return Cached().position.z;
    }

    public int CellX()
    {
        return Mathf.RoundToInt(Cached().position.x);
    }

    public int CellZ()
    {
        return Mathf.RoundToInt(Cached().position.z);
    }

    public Vector3 Position()
    {
        return Cached().position;
    }
}
