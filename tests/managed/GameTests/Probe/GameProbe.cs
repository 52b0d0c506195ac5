using System;
using System.Collections.Generic;
using System.Reflection;
using FenraEngine;
using Object = FenraEngine.Object;

// The probe of replayed runs. A probe build (fenra_build --probe) puts one on an object of its own in every scene;
// it prints what the scene came to as "probe:" lines on standard output, where the replay runner reads them:
//
//     scene NAME frame F                  in its Start
//     dive pace P frame F                 a flying creature has begun its dive, the level then at time scale P
//     result complete|failed|timeup frame F   when the level menu has opened a result panel
//     pace P                              the time scale the level ran at in the last frame before its result
//     saved S/T bonus B/N                 the director's counts at that moment
//     stars K score X                     once the complete panel has revealed its stars
//     panel pause|closed frame F          the pause panel opening, and any panel of the menu sliding away
//     select N frame F                    the level the level select's strip is centred on, at each change
//     gate closed|open|passed play on|off frame F   after a select line whose level is a star gate: the centre
//                                         cell's gate face and whether the play button takes presses
//
// The level menu and its panels are found by their class names in the game's assembly, so the probe reads
// whatever the game's version holds; a scene without a level menu prints only its scene line.
public class GameProbe : MonoBehaviour
{
    private const BindingFlags kFields =
        BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance | BindingFlags.Static;

    private Type completeType;
    private Type failedType;
    private Type timeUpType;
    private Type pauseType;
    private Type selectType;
    private FieldInfo selectedLevelField;
    private FieldInfo selectCellsField;
    private FieldInfo selectButtonsField;
    private FieldInfo selectGateMeshesField;
    private int shownSelection;
    private FieldInfo menuInstance;
    private FieldInfo menuPanelOpen;
    private FieldInfo menuResult;
    // The time scale of the last frame in which the level had no result yet: a result panel pauses the game.
    private float pace = 1.0f;
    private Type flyingType;
    private FieldInfo divingField;
    // The flying creatures whose dive has been told, by instance ID: each dive is one line.
    private readonly HashSet<int> divesShown = new HashSet<int>();
    private FieldInfo starCountField;
    private FieldInfo revealedCountField;

    private bool resultShown;
    private Object completePanel;
    private bool starsShown;
    private bool pauseShown;
    private bool panelWasOpen;

    private static void Print(string line)
    {
        Console.Out.WriteLine("probe: " + line);
        Console.Out.Flush();
    }

    private void Awake()
    {
        useGUILayout = false;
        Assembly game = typeof(LevelDirector).Assembly;
        Type menuType = game.GetType("LevelMenu");
        if (menuType != null)
        {
            menuInstance = menuType.GetField("instance", kFields);
            menuPanelOpen = menuType.GetField("panelOpen", kFields);
            menuResult = menuType.GetField("result", kFields);
        }
        completeType = game.GetType("LevelCompletePanel");
        failedType = game.GetType("LevelFailedPanel");
        timeUpType = game.GetType("TimeUpPanel");
        pauseType = game.GetType("PausePanel");
        selectType = game.GetType("LevelSelect");
        flyingType = game.GetType("FlyingCreature");
        if (flyingType != null)
            divingField = flyingType.GetField("diving", kFields);
        if (selectType != null)
        {
            selectedLevelField = selectType.GetField("selectedLevel", kFields);
            selectCellsField = selectType.GetField("cells", kFields);
            selectButtonsField = selectType.GetField("menuButtons", kFields);
            selectGateMeshesField = selectType.GetField("gateMeshes", kFields);
        }
        if (completeType != null)
        {
            starCountField = completeType.GetField("starCount", kFields);
            revealedCountField = completeType.GetField("revealedCount", kFields);
        }
    }

    private void Start()
    {
        Print("scene " + Application.loadedLevelName + " frame " + Time.frameCount);
    }

    private static Object FindOne(Type type)
    {
        if (type == null)
            return null;
        Object[] found = FindObjectsOfType(type);
        return found != null && found.Length > 0 ? found[0] : null;
    }

    private static string PaceText(float scale)
    {
        return scale.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture);
    }

    private static int IntField(FieldInfo field, Object owner)
    {
        return field != null ? Convert.ToInt32(field.GetValue(owner)) : 0;
    }

    private void Update()
    {
        ShowSelection();
        ShowDives();
        // The menu of this scene: its instance field is set in its Awake, and a destroyed one compares to null.
        Object menu = menuInstance != null ? menuInstance.GetValue(null) as Object : null;
        if (menu == null)
            return;
        int frame = Time.frameCount;
        if (menuResult != null && IntField(menuResult, menu) == 0)
            pace = Time.timeScale;
        if (!resultShown)
            ShowResult(frame);
        if (completePanel != null && !starsShown)
        {
            int stars = IntField(starCountField, completePanel);
            if (stars > 0 && IntField(revealedCountField, completePanel) >= stars)
            {
                Print("stars " + stars + " score " + ScoreCounter.Total());
                starsShown = true;
            }
        }
        bool paused = FindOne(pauseType) != null;
        if (paused && !pauseShown)
            Print("panel pause frame " + frame);
        pauseShown = paused;
        bool open = menuPanelOpen != null && (bool)menuPanelOpen.GetValue(menu);
        if (panelWasOpen && !open)
            Print("panel closed frame " + frame);
        panelWasOpen = open;
    }

    /// A dive begins in a predator's hit, so the line comes in that frame or, when the probe ran before the
    /// predator, in the next; the clock is slowed by then.
    private void ShowDives()
    {
        if (divingField == null)
            return;
        Object[] flyers = FindObjectsOfType(flyingType);
        if (flyers == null)
            return;
        foreach (Object flyer in flyers)
        {
            if (flyer == null || !(bool)divingField.GetValue(flyer) || !divesShown.Add(flyer.GetInstanceID()))
                continue;
            Print("dive pace " + PaceText(Time.timeScale) + " frame " + Time.frameCount);
        }
    }

    /// The select's strip sets its level in its Start: the first line comes in the frame after.
    private void ShowSelection()
    {
        if (selectedLevelField == null)
            return;
        Object select = FindOne(selectType);
        if (select == null)
            return;
        int level = IntField(selectedLevelField, select);
        if (level == shownSelection)
            return;
        shownSelection = level;
        Print("select " + level + " frame " + Time.frameCount);
        ShowGate(select);
    }

    /// The centre cell's face, when it is one of the three gate faces, and the play button's state.
    private void ShowGate(Object select)
    {
        Button3D[] cells = selectCellsField != null ? selectCellsField.GetValue(select) as Button3D[] : null;
        Button3D[] buttons = selectButtonsField != null ? selectButtonsField.GetValue(select) as Button3D[] : null;
        Mesh[] gates = selectGateMeshesField != null ? selectGateMeshesField.GetValue(select) as Mesh[] : null;
        if (cells == null || cells.Length < 5 || cells[4] == null || buttons == null || buttons.Length < 1 ||
            buttons[0] == null || gates == null || gates.Length < 3)
            return;
        MeshFilter face = cells[4].GetComponent(typeof(MeshFilter)) as MeshFilter;
        if (face == null)
            return;
        string[] names = { "closed", "open", "passed" };
        for (int i = 0; i < 3; i++)
        {
            if (gates[i] != null && face.sharedMesh == gates[i])
            {
                Print("gate " + names[i] + " play " + (buttons[0].disabled ? "off" : "on") + " frame " +
                      Time.frameCount);
                return;
            }
        }
    }

    private void ShowResult(int frame)
    {
        string result = null;
        Object complete = FindOne(completeType);
        if (complete != null)
            result = "complete";
        else if (FindOne(failedType) != null)
            result = "failed";
        else if (FindOne(timeUpType) != null)
            result = "timeup";
        if (result == null)
            return;
        resultShown = true;
        completePanel = complete;
        Print("result " + result + " frame " + frame);
        Print("pace " + PaceText(pace));
        LevelDirector director = LevelDirector.Instance;
        Print("saved " + director.walkersSaved + "/" + director.walkerTotal + " bonus " + director.bonusCollected + "/" +
              director.bonusTotal);
    }
}
