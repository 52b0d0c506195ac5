// GUI textures drawn without blending: the texture bound as "_MainTex" times the vertex colour replaces what is
// there. With no blending to hide them, fragments outside the current GUI clip rectangle are discarded by an alpha
// test on the global clip texture, whose alpha is all the second stage keeps.
Shader "Hidden/Internal-GUITextureBlit" {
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
			AlphaTest Greater 0.5
			BindChannels {
				Bind "vertex", vertex
				Bind "color", color
				Bind "texcoord", texcoord
			}
			SetTexture [_MainTex] { combine primary * texture }
			SetTexture [_GUIClipTexture] { combine previous, texture }
		}
	}
}
