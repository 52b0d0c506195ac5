// GUI backgrounds, images, cursors and selections: the texture the GUI texture routine binds as "_MainTex" times
// the vertex colour. The second stage reads the global clip texture through its eye-linear coordinates and
// multiplies its alpha in, so nothing outside the current GUI clip rectangle shows.
Shader "Hidden/Internal-GUITextureClip" {
	Properties {
		_MainTex ("Texture", 2D) = "white" {}
	}
	SubShader {
		Tags { "ForceSupported" = "True" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			ZTest Always
			Fog { Mode Off }
			Blend SrcAlpha OneMinusSrcAlpha
			BindChannels {
				Bind "vertex", vertex
				Bind "color", color
				Bind "texcoord", texcoord
			}
			SetTexture [_MainTex] { combine primary * texture }
			SetTexture [_GUIClipTexture] { combine previous, previous * texture }
		}
	}
}
