// Lens flares: the flare texture ("_FlareTexture", set for each run of flares sharing it) times the element's
// vertex colour and the texture's alpha, added to what is there. No depth test or write: flares lie over the whole scene.
Shader "Hidden/Internal-Flare" {
	Properties {
		_FlareTexture ("Flare", 2D) = "black" {}
	}
	SubShader {
		Tags { "ForceSupported" = "True" "RenderType" = "Overlay" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			ZTest Always
			Fog { Mode Off }
			Blend One One
			BindChannels {
				Bind "vertex", vertex
				Bind "color", color
				Bind "texcoord", texcoord
			}
			SetTexture [_FlareTexture] { combine primary * texture, primary * texture }
			// Textures that fade out in their alpha fade the added colour too; opaque ones keep it.
			SetTexture [_FlareTexture] { combine previous * texture alpha, previous }
		}
	}
}
