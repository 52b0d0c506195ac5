using FenraEngine;

// The gate the walkers wait behind while the start countdown runs: its cell is floor but closed, and it shows the
// seconds left. When the rounded countdown is 0 or less it opens, which also ends the player's arrow editing.
public class StartGate : MonoBehaviour, IUnit
{
    public DigitDisplay display;
    public int cellX;
    public int cellZ;
    public int shown;
    public bool opened = false;

    private void Awake()
    {
        useGUILayout = false;
    }

    private static float Countdown()
    {
        return LevelClock.instance != null ? LevelClock.instance.startCountdown : 0.0f;
    }

    private void Start()
    {
        Vector3 position = transform.position;
        cellX = Mathf.RoundToInt(position.x);
        cellZ = Mathf.RoundToInt(position.z);
        Fence.CloseCell(cellX, cellZ);
        Board.Instance.RegisterUnit(cellX, cellZ, this);
        FloorTile.SetFloor(Board.Key(cellX, cellZ), true);
        shown = Mathf.RoundToInt(Countdown());
        if (display != null)
            display.SetNumber(shown);
    }

    // A countdown that starts at 0.5 or less shows 0 at once: the gate still opens, in its first frame.
    private void Update()
    {
        if (opened)
            return;
        int n = Mathf.RoundToInt(Countdown());
        if (n != shown)
        {
            shown = n;
            if (display != null)
                display.SetNumber(n);
        }
        if (n <= 0)
            Open();
    }

    private void Open()
    {
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.gate);
        opened = true;
        if (animation != null)
            animation.Play();
        Fence.OpenCell(cellX, cellZ);
        if (LevelClock.instance != null)
            LevelClock.instance.gateOpened = true;
        if (display != null)
            display.Clear();
    }

    public int GetKind()
    {
        return UnitKind.Gate;
    }
}
