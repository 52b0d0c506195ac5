using FenraEngine;

// A mover that steps on its own once released, one step per fixed step: at each cell centre it lets the piece under
// it act, then chooses its next cell; between centres it walks and keeps its distance from the walker ahead. Whenever
// its cell is not floor it falls off the board and is removed a second later. The variants add their speed, what
// they react to and their hooks.
public class Walker : GridMover, IPrey
{
    /// The renderers of the walker's object and its children (its shadow is not among them).
    public Component[] parts;
    public WalkerShadow shadow;
    /// Kinds of piece whose OnEnter the walker triggers.
    public int[] reactsTo = new int[0];
    public bool released = false;
    /// False while standing at a cell centre, deciding.
    public bool moving = false;
    /// Never cleared.
    public bool fallen = false;
    /// Seconds of fixed time since the fall began.
    public float fallTime = 0.0f;
    /// Seconds still to stand at a centre before choosing the next cell.
    public float wait = 0.0f;
    public bool targeted = false;

    private bool removed;
    // The object's tag, read once: the engine answers a new string on every read, and no walker changes its tag.
    private string ownTag;

    // [SECTION] Hooks of the variants

    protected virtual void OnFall()
    {
    }

    protected virtual void OnRemoved()
    {
    }

    /// True when a next cell was chosen.
    protected virtual bool ChooseNext()
    {
        return FloorTile.IsFloor(CellX(), CellZ()) && Fence.ChooseExit(this);
    }

    protected virtual void OnUnit(int kind)
    {
    }

    protected virtual void OnWalk()
    {
    }

    protected virtual void OnIdle()
    {
    }

    // [SECTION] Life

    /// Start-up shared by the variants: each variant's own sets its speed first, then calls this.
    public virtual void Start()
    {
        InitFromTransform();
        parts = GetComponentsInChildren(typeof(Renderer));
        WalkerRegistry.Add(this);
        shadow = WalkerShadow.Create(Cached(), 1.5f * baseScale);
        if (shadow != null)
            shadow.SetVisible(false);
    }

    public void Release()
    {
        if (shadow != null)
            shadow.SetVisible(true);
        released = true;
        SetStopped(false);
    }

    /// Removes the walker from the board: false, with nothing done, while it is untouchable or once it was removed.
    public bool Remove()
    {
        if (untouchable || removed)
            return false;
        removed = true;
        OnRemoved();
        WalkerRegistry.Remove(this);
        Destroy(gameObject);
        return true;
    }

    public bool IsRemoved()
    {
        return removed;
    }

    public void Hide(bool visible)
    {
        if (shadow != null)
            shadow.SetVisible(visible);
        if (parts == null)
            return;
        foreach (Component part in parts)
        {
            Renderer renderer = part as Renderer;
            if (renderer != null)
                renderer.enabled = visible;
        }
    }

    public void Kill()
    {
        Remove();
    }

    public bool IsTargeted()
    {
        return targeted;
    }

    public void SetTargeted(bool value)
    {
        targeted = value;
    }

    public bool ReactsTo(int kind)
    {
        return System.Array.IndexOf(reactsTo, kind) >= 0;
    }

    // [SECTION] The step

    public void Step()
    {
        if (!stopped)
        {
            if (moving)
                Move();
            // Arrival and the next decision fall in the same step.
            if (!moving)
                Decide();
        }
        UpdateFall();
    }

    public void Move()
    {
        arrived = false;
        Advance();
        if (progress >= 1.0f)
        {
            moving = false;
            progress = 0.0f;
            SnapToTarget();
            arrived = true;
        }
        TurnToDirection();
        KeepDistance();
    }

    public void Decide()
    {
        IUnit unit = Board.Instance.GetUnit(CellX(), CellZ());
        if (unit != null)
        {
            int kind = unit.GetKind();
            IEnterable enterable = unit as IEnterable;
            if (ReactsTo(kind) && enterable != null)
                enterable.OnEnter(this);
            OnUnit(kind);
        }
        bool go = false;
        if (wait <= 0.0f)
            go = ChooseNext();
        if (wait > 0.0f)
        {
            go = false;
            wait -= Time.deltaTime;
        }
        if (go)
        {
            moving = true;
            OnWalk();
        }
        else
            OnIdle();
    }

    /// A walker of the same tag walking the same way just ahead (a standing one does not count) holds this one back.
    public void KeepDistance()
    {
        if (arrived)
            return;
        if (ownTag == null)
            ownTag = tag;
        Walker ahead = WalkerRegistry.NearestAhead(this, ownTag, scale);
        if (ahead == null || ahead.stopped)
            return;
        Vector3 own = Position();
        Vector3 other = ahead.Position();
        bool isAhead;
        switch (direction)
        {
        case Direction.PlusZ:
            isAhead = other.z >= own.z;
            break;
        case Direction.PlusX:
            isAhead = other.x >= own.x;
            break;
        case Direction.MinusZ:
            isAhead = own.z >= other.z;
            break;
        case Direction.MinusX:
            isAhead = own.x >= other.x;
            break;
        default:
            isAhead = false;
            break;
        }
        if (isAhead)
            StepBack();
    }

    // [SECTION] Falling

    public void UpdateFall()
    {
        CheckFloor();
        if (fallen && shadow != null)
        {
            shadow.Destroy();
            shadow = null;
        }
    }

    public bool CheckFloor()
    {
        if (!fallen)
            StartFall();
        if (fallen)
            UpdateFallTimer();
        return fallen;
    }

    public void StartFall()
    {
        if (FloorTile.IsFloor(CellX(), CellZ()))
            return;
        fallen = true;
        SetStopped(true);
        untouchable = true;
        Rigidbody body = gameObject.AddComponent<Rigidbody>();
        OnFall();
        if (body != null && direction >= 0 && direction <= 3)
            body.AddForce(new Vector3(Direction.StepX(direction) * 70.0f, 0.0f, Direction.StepZ(direction) * 70.0f));
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.walkerFall);
    }

    public void UpdateFallTimer()
    {
        fallTime += Time.fixedDeltaTime;
        if (fallTime <= 1.0f || removed)
            return;
        Effects.Spawn(PrefabBank.PuffEffectPrefab, Position());
        untouchable = false;
        Remove();
    }
}
