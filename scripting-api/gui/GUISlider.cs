using System;

namespace FenraEngine
{
    // What a slider keeps between events: where its thumb drag began.
    internal sealed class GUISliderDragState
    {
        internal float dragStartPosition;
        internal float dragStartValue;
        internal bool dragging;
    }

    // One event of one slider or scrollbar track: built afresh for each call, it answers the new value. Values and
    // rectangles that are not finite pass through the comparisons unchanged, so they come back as given.
    internal struct SliderHandler
    {
        // The smallest extent of the area that grabs the thumb, so that a thin thumb can still be taken.
        private const float kMinThumbHit = 12;
        // One page is this share of the thumb's size.
        private const float kPageShare = 0.9f;
        internal const double kFirstRepeatMilliseconds = 250;
        internal const double kRepeatMilliseconds = 30;

        private readonly Rect m_Position;
        private readonly float m_CurrentValue;
        private readonly float m_Size;
        private readonly float m_Start;
        private readonly float m_End;
        private readonly GUIStyle m_SliderStyle;
        private readonly GUIStyle m_ThumbStyle;
        private readonly bool m_Horizontal;
        private readonly int m_ID;
        private Rect? m_ThumbRect;

        internal SliderHandler(Rect position, float currentValue, float size, float start, float end,
                               GUIStyle sliderStyle, GUIStyle thumbStyle, bool horizontal, int id)
        {
            m_Position = position;
            m_CurrentValue = currentValue;
            m_Size = size;
            m_Start = start;
            m_End = end;
            m_SliderStyle = sliderStyle;
            m_ThumbStyle = thumbStyle;
            m_Horizontal = horizontal;
            m_ID = id;
            m_ThumbRect = null;
        }

        internal float Handle()
        {
            if (m_SliderStyle == null || m_ThumbStyle == null)
                return m_CurrentValue;
            switch (Event.current.TypeForControl(m_ID))
            {
                case EventType.MouseDown:
                    return OnMouseDown();
                case EventType.MouseUp:
                    return OnMouseUp();
                case EventType.MouseDrag:
                    return OnMouseDrag();
                case EventType.Repaint:
                    return OnRepaint();
                default:
                    return m_CurrentValue;
            }
        }

        private float OnMouseDown()
        {
            Event e = Event.current;
            if (!m_Position.Contains(e.mousePosition) || IsEmpty())
                return m_CurrentValue;
            GUI.s_TroughPressSide = 0;
            GUIUtility.mouseControl = m_ID;
            e.Use();
            if (ThumbHitRect().Contains(e.mousePosition))
            {
                StartDrag(ClampedCurrentValue());
                return m_CurrentValue;
            }
            GUI.changed = true;
            if (PagesOnTrackClick())
            {
                DragState().dragging = false;
                GUI.s_ScrollRepeatDue = GUIClock.now.AddMilliseconds(kFirstRepeatMilliseconds);
                GUI.s_TroughPressSide = TroughSideOfPointer();
                return PageStepValue();
            }
            float value = ValueAtPointer();
            StartDrag(value);
            return Clamp(value);
        }

        private float OnMouseDrag()
        {
            if (GUIUtility.mouseControl != m_ID)
                return m_CurrentValue;
            GUISliderDragState state = DragState();
            float pixels = PixelsPerValue();
            if (!state.dragging || pixels == 0)
                return m_CurrentValue;
            GUI.changed = true;
            Event.current.Use();
            return Clamp(state.dragStartValue + (PointerPosition() - state.dragStartPosition) / pixels);
        }

        private float OnMouseUp()
        {
            if (GUIUtility.mouseControl == m_ID)
            {
                Event.current.Use();
                GUIUtility.mouseControl = 0;
            }
            return m_CurrentValue;
        }

        private float OnRepaint()
        {
            Rect thumb = ThumbRect();
            m_SliderStyle.Draw(m_Position, GUIItemContent.none, m_ID);
            m_ThumbStyle.Draw(thumb, GUIItemContent.none, m_ID);
            Vector2 pointer = Event.current.mousePosition;
            if (GUIUtility.mouseControl != m_ID || !m_Position.Contains(pointer) || IsEmpty())
                return m_CurrentValue;
            if (thumb.Contains(pointer))
            {
                // A held track press ends once the thumb has reached the pointer.
                if (GUI.s_TroughPressSide != 0)
                    GUIUtility.mouseControl = 0;
                return m_CurrentValue;
            }
            GUI.InternalRepaintEditorWindow();
            DateTime now = GUIClock.now;
            if (now < GUI.s_ScrollRepeatDue)
                return m_CurrentValue;
            if (TroughSideOfPointer() != GUI.s_TroughPressSide)
                return m_CurrentValue;
            GUI.s_ScrollRepeatDue = now.AddMilliseconds(kRepeatMilliseconds);
            if (PagesOnTrackClick())
            {
                DragState().dragging = false;
                GUI.changed = true;
                return PageStepValue();
            }
            return ClampedCurrentValue();
        }

        // [SECTION] Geometry

        internal bool IsEmpty()
        {
            return m_Start == m_End;
        }

        private float MinValue()
        {
            return Math.Min(m_Start, m_End);
        }

        private float MaxValue()
        {
            return Math.Max(m_Start, m_End) - m_Size;
        }

        private float Clamp(float value)
        {
            if (value < MinValue())
                return MinValue();
            if (value > MaxValue())
                return MaxValue();
            return value;
        }

        private float ClampedCurrentValue()
        {
            return Clamp(m_CurrentValue);
        }

        private float PointerPosition()
        {
            Vector2 pointer = Event.current.mousePosition;
            return m_Horizontal ? pointer.x - m_Position.x : pointer.y - m_Position.y;
        }

        private float ThumbSize()
        {
            if (m_Horizontal)
                return m_ThumbStyle.fixedWidth != 0 ? m_ThumbStyle.fixedWidth
                                                    : m_ThumbStyle.padding.left + m_ThumbStyle.padding.right;
            return m_ThumbStyle.fixedHeight != 0 ? m_ThumbStyle.fixedHeight
                                                 : m_ThumbStyle.padding.top + m_ThumbStyle.padding.bottom;
        }

        // An empty range has no pixels per value: its thumb sits at the track's start rather than at infinity.
        internal float PixelsPerValue()
        {
            if (IsEmpty())
                return 0;
            RectInsets padding = m_SliderStyle.padding;
            if (m_Horizontal)
                return (m_Position.width - padding.left - padding.right - ThumbSize()) / (m_End - m_Start);
            return (m_Position.height - padding.top - padding.bottom - ThumbSize()) / (m_End - m_Start);
        }

        internal Rect ThumbRect()
        {
            if (!m_ThumbRect.HasValue)
                m_ThumbRect = m_Horizontal ? HorizontalThumbRect() : VerticalThumbRect();
            return m_ThumbRect.Value;
        }

        private Rect HorizontalThumbRect()
        {
            float p = PixelsPerValue();
            float v = ClampedCurrentValue();
            RectInsets padding = m_SliderStyle.padding;
            float y = m_Position.y + padding.top;
            float height = m_Position.height - padding.top - padding.bottom;
            if (m_Start < m_End)
                return new Rect((v - m_Start) * p + m_Position.x + padding.left, y, m_Size * p + ThumbSize(), height);
            return new Rect((v + m_Size - m_Start) * p + m_Position.x + padding.left, y, m_Size * -p + ThumbSize(),
                            height);
        }

        private Rect VerticalThumbRect()
        {
            float p = PixelsPerValue();
            float v = ClampedCurrentValue();
            RectInsets padding = m_SliderStyle.padding;
            float x = m_Position.x + padding.left;
            float width = m_Position.width - padding.left - padding.right;
            if (m_Start < m_End)
                return new Rect(x, (v - m_Start) * p + m_Position.y + padding.top, width, m_Size * p + ThumbSize());
            return new Rect(x, (v + m_Size - m_Start) * p + m_Position.y + padding.top, width,
                            m_Size * -p + ThumbSize());
        }

        private Rect ThumbHitRect()
        {
            Rect r = ThumbRect();
            if (r.width < kMinThumbHit)
            {
                r.x -= (kMinThumbHit - r.width) * 0.5f;
                r.width = kMinThumbHit;
            }
            if (r.height < kMinThumbHit)
            {
                r.y -= (kMinThumbHit - r.height) * 0.5f;
                r.height = kMinThumbHit;
            }
            return r;
        }

        private float ThumbFarEdge()
        {
            Rect r = ThumbRect();
            return m_Horizontal ? r.xMax - m_Position.x : r.yMax - m_Position.y;
        }

        // The value that centres the thumb on the pointer.
        private float ValueAtPointer()
        {
            Rect r = ThumbRect();
            float extent = m_Horizontal ? r.width : r.height;
            return (PointerPosition() - extent * 0.5f) / PixelsPerValue() + m_Start - m_Size * 0.5f;
        }

        private int TroughSideOfPointer()
        {
            Vector2 pointer = Event.current.mousePosition;
            Rect r = ThumbRect();
            return (m_Horizontal ? pointer.x < r.x : pointer.y < r.y) ? 1 : -1;
        }

        private bool PagesOnTrackClick()
        {
            return m_Size != 0 && GUI.usePageScrollbars;
        }

        private float PageStepValue()
        {
            float sign = m_End >= m_Start ? 1 : -1;
            float page = m_Size * sign * kPageShare;
            return Clamp(PointerPosition() > ThumbFarEdge() ? m_CurrentValue + page : m_CurrentValue - page);
        }

        private GUISliderDragState DragState()
        {
            return (GUISliderDragState)GUIUtility.GetControlState(typeof(GUISliderDragState), m_ID);
        }

        private void StartDrag(float value)
        {
            GUISliderDragState state = DragState();
            state.dragStartPosition = PointerPosition();
            state.dragStartValue = value;
            state.dragging = true;
        }
    }

    // Sliders and scrollbars: each call returns the new value. The timing of a held track press or step button is
    // shared by them all, as only one control can be held at a time.
    public partial class GUI
    {
        private static readonly int s_SliderHint = "Slider".GetHashCode();
        // When a held track press or step button next moves the value.
        internal static DateTime s_ScrollRepeatDue;
        // 1 the held track press lies before the thumb, -1 after it, 0 no track press.
        internal static int s_TroughPressSide;
        // The scrollbar whose step button is held; 0 none.
        internal static int s_ScrollControl;
        private const float kScrollStep = 10;
        // The suffixes that name a scrollbar's parts after its own style's name.
        internal const string kThumbSuffix = "thumb";
        internal const string kLeftButtonSuffix = "leftbutton";
        internal const string kRightButtonSuffix = "rightbutton";
        internal const string kUpButtonSuffix = "upbutton";
        internal const string kDownButtonSuffix = "downbutton";

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            return HorizontalSlider(position, value, leftValue, rightValue, s_Skin.horizontalSlider,
                                    s_Skin.horizontalSliderThumb);
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue,
                                             GUIStyle slider, GUIStyle thumb)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(s_SliderHint, FocusKind.PointerOnly, position);
            return SliderCore(position, value, 0, leftValue, rightValue, slider, thumb, true, id);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            return VerticalSlider(position, value, topValue, bottomValue, s_Skin.verticalSlider,
                                  s_Skin.verticalSliderThumb);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue,
                                           GUIStyle slider, GUIStyle thumb)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(s_SliderHint, FocusKind.PointerOnly, position);
            return SliderCore(position, value, 0, topValue, bottomValue, slider, thumb, false, id);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                                float rightValue)
        {
            return ScrollbarCore(position, value, size, leftValue, rightValue, s_Skin.horizontalScrollbar,
                                 s_Skin.horizontalScrollbarThumb, s_Skin.horizontalScrollbarLeftButton,
                                 s_Skin.horizontalScrollbarRightButton, true);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                                float rightValue, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            return ScrollbarCore(position, value, size, leftValue, rightValue, style, PartStyle(style, kThumbSuffix),
                                 PartStyle(style, kLeftButtonSuffix), PartStyle(style, kRightButtonSuffix), true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue,
                                              float bottomValue)
        {
            return ScrollbarCore(position, value, size, topValue, bottomValue, s_Skin.verticalScrollbar,
                                 s_Skin.verticalScrollbarThumb, s_Skin.verticalScrollbarUpButton,
                                 s_Skin.verticalScrollbarDownButton, false);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue,
                                              float bottomValue, GUIStyle style)
        {
            GUIUtility.RequireGUIPass();
            return ScrollbarCore(position, value, size, topValue, bottomValue, style, PartStyle(style, kThumbSuffix),
                                 PartStyle(style, kUpButtonSuffix), PartStyle(style, kDownButtonSuffix), false);
        }

        private static GUIStyle PartStyle(GUIStyle style, string suffix)
        {
            return s_Skin.RequireStyle((style != null ? style.name : "") + suffix);
        }

        internal static float SliderCore(Rect position, float value, float size, float start, float end,
                                         GUIStyle slider, GUIStyle thumb, bool horizontal, int id)
        {
            GUIUtility.RequireGUIPass();
            return new SliderHandler(position, value, size, start, end, slider, thumb, horizontal, id).Handle();
        }

        internal static float ScrollbarCore(Rect position, float value, float size, float start, float end,
                                            GUIStyle slider, GUIStyle thumb, GUIStyle firstButton,
                                            GUIStyle secondButton, bool horizontal)
        {
            GUIUtility.RequireGUIPass();
            int id = GUIUtility.NextControlID(s_SliderHint, FocusKind.Unfocusable, position);
            Rect track, first, second;
            if (horizontal)
            {
                float firstWidth = firstButton != null ? firstButton.fixedWidth : 0;
                float secondWidth = secondButton != null ? secondButton.fixedWidth : 0;
                track = new Rect(position.x + firstWidth, position.y, position.width - firstWidth - secondWidth,
                                 position.height);
                first = new Rect(position.x, position.y, firstWidth, position.height);
                second = new Rect(position.xMax - secondWidth, position.y, secondWidth, position.height);
            }
            else
            {
                float firstHeight = firstButton != null ? firstButton.fixedHeight : 0;
                float secondHeight = secondButton != null ? secondButton.fixedHeight : 0;
                track = new Rect(position.x, position.y + firstHeight, position.width,
                                 position.height - firstHeight - secondHeight);
                first = new Rect(position.x, position.y, position.width, firstHeight);
                second = new Rect(position.x, position.yMax - secondHeight, position.width, secondHeight);
            }
            value = SliderCore(track, value, size, start, end, slider, thumb, horizontal, id);
            Event e = Event.current;
            bool wasMouseUp = e.type == EventType.MouseUp;
            float direction = start < end ? 1 : -1;
            if (ScrollStepButton(id, first, firstButton))
                value -= kScrollStep * direction;
            if (ScrollStepButton(id, second, secondButton))
                value += kScrollStep * direction;
            if (wasMouseUp && e.type == EventType.Used)
                s_ScrollControl = 0;
            float low = start < end ? start : end;
            float high = (start < end ? end : start) - size;
            // A thumb larger than the range leaves the value at the range's start.
            return Math.Max(low, Math.Min(value, high));
        }

        // A held step button steps at the first repaint after the press, 250 ms later, then every 30 ms.
        internal static bool ScrollStepButton(int scrollbarID, Rect position, GUIStyle style)
        {
            if (style == null)
            {
                // The ID the button would take, so that the controls after the scrollbar keep theirs.
                GUIUtility.NextControlID(s_RepeatButtonHint, FocusKind.Unfocusable, position);
                return false;
            }
            bool stepped = false;
            if (RepeatButtonCore(position, GUIItemContent.none, style, FocusKind.Unfocusable))
            {
                bool firstPress = s_ScrollControl != scrollbarID;
                s_ScrollControl = scrollbarID;
                DateTime now = GUIClock.now;
                if (firstPress)
                {
                    s_Changed = true;
                    stepped = true;
                    s_ScrollRepeatDue = now.AddMilliseconds(SliderHandler.kFirstRepeatMilliseconds);
                }
                else if (now >= s_ScrollRepeatDue)
                {
                    s_Changed = true;
                    stepped = true;
                    s_ScrollRepeatDue = now.AddMilliseconds(SliderHandler.kRepeatMilliseconds);
                }
                if (Event.current.type == EventType.Repaint)
                    InternalRepaintEditorWindow();
            }
            return stepped;
        }
    }
}
