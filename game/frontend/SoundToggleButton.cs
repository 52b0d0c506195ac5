using FenraEngine;

// A button that shows the saved sound setting by its mesh. The screen's click handler calls Toggle on the sender;
// the button does not listen to its own click.
public class SoundToggleButton : Button3D
{
    public Mesh onMesh;
    public Mesh offMesh;

    private MeshFilter meshFilter;

    public override void Start()
    {
        base.Start();
        meshFilter = GetComponent(typeof(MeshFilter)) as MeshFilter;
        ShowState(SaveGame.GetSoundOn());
    }

    /// Flips the saved setting, mutes or unmutes both players to match, and shows it.
    public void Toggle()
    {
        bool on = !SaveGame.GetSoundOn();
        SaveGame.SetSoundOn(on);
        MusicPlayer.SetMute(!on);
        SoundPlayer.SetMute(!on);
        ShowState(on);
    }

    public void ShowState(bool on)
    {
        if (meshFilter != null)
            meshFilter.mesh = on ? onMesh : offMesh;
    }
}
